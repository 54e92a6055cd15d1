#ifndef ORLABRIX_PACKAGE_PACKAGEDIAGNOSIS_H
#define ORLABRIX_PACKAGE_PACKAGEDIAGNOSIS_H

#include "package/UpdateFailure.h"

#include <QByteArray>
#include <QString>

namespace orlabrix {

class ZipInput;

namespace detail {

class FileReplacement;

// The cause found in a package, and the entry it concerns (empty for the package
// as a whole).
struct PackageProblem
{
    UpdateFailure failure = UpdateFailure::None;
    QString entry;
};

// Why ZipInput::OpenZipFile refused the locked package, which could be opened: not
// a zip archive at all, or one that is damaged (it begins as one, or its end record
// is there).
UpdateFailure unreadableArchive(const FileReplacement& package);

// Whether the open archive, which holds entries, has bytes before its first one: a
// self-extracting stub, which a new archive would lose. Every zip writer puts the
// first entry's local header first, and nothing but that header starts with its
// signature.
bool hasLeadingBytes(const FileReplacement& package, ZipInput& archive);

// The first entry of the open archive that ZipInput::TakeAll refuses by its name or
// kind: a name that leads out of the folder, a link. None when there is none.
PackageProblem refusedNames(ZipInput& archive);

// The first entry whose data cannot be read: encrypted, of a method that cannot be
// read, damaged. None when every entry reads whole; this reads the whole archive.
PackageProblem unreadableEntry(ZipInput& archive);

// Which entries ZipOutput::CopyUnchangedEntriesFrom could not carry over: two of one
// path, a name spelt otherwise than its path ("a//b"), a folder entry holding bytes.
PackageProblem uncarriedEntry(ZipInput& archive);

// The largest size that an entry of the open archive declares.
qint64 largestEntry(ZipInput& archive);

} // namespace detail

} // namespace orlabrix

#endif // ORLABRIX_PACKAGE_PACKAGEDIAGNOSIS_H
