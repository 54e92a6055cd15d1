#ifndef ORLABRIX_COMPRESS_ARCHIVEFILE_H
#define ORLABRIX_COMPRESS_ARCHIVEFILE_H

#include "files/FileIdentity.h"
#include "files/FileRead.h"

#include <zip.h>

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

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

// Fills data with length bytes from offset; false where they cannot be read.
using ReadBytes = std::function<bool(std::uint64_t offset, char* data, std::size_t length)>;

// A read-only, seekable libzip source of size bytes, which read gives by offset; read
// goes with the source, also when it cannot be made.
zip_source_t* createReadSource(std::uint64_t size, ReadBytes read, zip_error_t* error);

// A libzip source that reads the file open as handle, of size bytes, by offset; it
// closes the handle when it is freed (also when it cannot be made).
zip_source_t* createFileSource(qintptr handle, std::uint64_t size, zip_error_t* error);

// The platform's part: the file opened for reading (-1 where it cannot be), and
// closed; it is read with readAt.
qintptr openForReading(const QString& path);
void closeFile(qintptr handle);

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_ARCHIVEFILE_H
