#ifndef ORLABRIX_PACKAGE_PACKAGEDIAGNOSIS_H
#define ORLABRIX_PACKAGE_PACKAGEDIAGNOSIS_H

#include "package/update/UpdateFailure.h"

#include <QByteArray>
#include <QString>

#include <functional>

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

// Bytes of a file from offset on, fewer where it ends.
using ByteReader = std::function<QByteArray(qint64 offset, int bytes)>;

// The end of central directory record, found as every reader finds it: the last of
// its signature within its reach of the file's end. at is -1 where there is none.
struct EndRecord
{
    qint64 at = -1;
    quint64 directoryOffset = 0; // as the record states it; 0xffffffff for Zip64
    quint64 directorySize = 0;
    quint64 disk = 0;          // the number of this disk, and of the directory's
    quint64 directoryDisk = 0; // first, both 0 but in a split archive
    // The Zip64 end record that a locator just before the end record names; -1
    // where there is none.
    qint64 zip64At = -1;
    quint64 zip64Length = 0; // as the Zip64 record states its own length
    quint64 zip64Disks = 0;  // as the locator counts them
    // Where the central directory must end: at the Zip64 end record, else at the
    // end record.
    qint64 directoryEnd() const { return zip64At >= 0 ? zip64At : at; }
    // One part of an archive split over several files (disks).
    bool split() const { return disk != 0 || directoryDisk != 0 || zip64Disks > 1; }
};
EndRecord endRecordOf(const ByteReader& read, qint64 size);

// What a file that ZipInput::OpenZipFile refused is, told from its first bytes and
// its end record alone.
struct RefusedArchive
{
    enum Shape
    {
        NotAZip,   // no local header at its start, no end record
        Damaged,   // it begins as a zip archive, or its end record is there
        Shifted,   // its central directory lies shift bytes past where its end record
                   // says: data put in front without moving the offsets
        Gapped,    // the same, where the archive starts at the file's start: the bytes
                   // lie between its entries (surplus data descriptors, say)
        Split,     // one part of an archive split over several files
        ExtraTail, // a central record's extra fields are followed by bytes that are
                   // no field, not zeros as for alignment: libzip refuses those
    };
    Shape shape = NotAZip;
    qint64 shift = 0; // Shifted, Gapped: the bytes left out; ExtraTail: the bytes after the fields
    QByteArray entry; // ExtraTail: the record's name as stored
};
RefusedArchive refusedArchive(const ByteReader& read, qint64 size);

// The same for the locked package, in the update's words.
UpdateFailure unreadableArchive(const FileReplacement& package);

// Whether the open archive, which holds entries, has bytes before its first one: a
// self-extracting stub, which a new archive would lose. Every zip writer puts the
// first entry's local header first, and nothing but that header starts with its
// signature.
bool hasLeadingBytes(const FileReplacement& package, ZipInput& archive);

} // namespace detail

} // namespace orlabrix

#endif // ORLABRIX_PACKAGE_PACKAGEDIAGNOSIS_H
