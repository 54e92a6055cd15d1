#ifndef ORLABRIX_COMPRESS_ARCHIVEFILE_H
#define ORLABRIX_COMPRESS_ARCHIVEFILE_H

#include "FileIdentity.h"

#include <zip.h>

#include <QString>

#include <cstddef>
#include <cstdint>

namespace orlabrix::detail {

// An archive file as this component opened it: by its own handle, so that the file
// can be opened again and told apart from any other that took its path since.
struct ArchiveFile
{
    QString path;
    FileIdentity identity; // when it was opened
    qintptr handle = -1;   // owned by the source that the archive reads through
};

// Opens the archive at path for reading; nothing when the file cannot be opened or
// is no archive libzip can read.
zip_t* openArchive(const QString& path, ArchiveFile& file);

// Opens the archive that file was opened from once more, and only if the same file
// in the same state still stands at its path.
zip_t* reopenArchive(const ArchiveFile& file, ArchiveFile& again);

// True when the file is still in the state it was opened in.
bool isUnchanged(const ArchiveFile& file);

// A libzip source that reads the file open as handle, of size bytes, by offset; it
// closes the handle when it is freed (also when it cannot be made).
zip_source_t* createFileSource(qintptr handle, std::uint64_t size, zip_error_t* error);

// The platform's part: the file opened for reading (-1 where it cannot be), read by
// offset (the count read, fewer only at its end, -1 on an error), and closed.
qintptr openForReading(const QString& path);
std::int64_t readAt(qintptr handle, std::uint64_t offset, void* data, std::size_t length);
void closeFile(qintptr handle);

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_ARCHIVEFILE_H
