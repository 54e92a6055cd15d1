#ifndef ORLABRIX_CLI_PACKAGEDIAGNOSIS_H
#define ORLABRIX_CLI_PACKAGEDIAGNOSIS_H

#include <QString>

namespace orlabrix::cli {

// The package operations say only "nothing" when they fail; these look at what they
// look at, to tell the user which of the causes it was. Each message is one line that
// names the path.

// The entry names of the two documents in a package.
QString familyParametersEntry();
QString editorVersionEntry();

// Before the operation: why the file at path cannot be a package to read (it does not
// exist, is not a regular file, cannot be opened), or empty when it may be one.
QString unreadablePackage(const QString& path);

// As unreadablePackage, and also why the file cannot be opened as a zip archive.
QString unreadableArchive(const QString& path);

// After a reading operation failed: why the entry could not be read out of the package
// at path (not a zip archive, no such entry, an application data folder that cannot
// be written, an entry that does not extract), or empty when none of these is the cause.
QString unreadableEntry(const QString& path, const QString& entry);

// After a reading operation failed on an entry that does extract: its size where the
// archive declares more than a document may be, or more than the process's file size
// limit lets it write, else empty.
QString oversizedDocument(const QString& path, const QString& entry);

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_PACKAGEDIAGNOSIS_H
