#ifndef ORLABRIX_COMPRESS_ARCHIVEFILE_H
#define ORLABRIX_COMPRESS_ARCHIVEFILE_H

#include "FileIdentity.h"

#include <zip.h>

#include <QString>

#include <cstdio>
#include <memory>

namespace orlabrix::detail {

// An archive file as this component opened it: by its own handle, so that the file
// can be opened again and told apart from any other that took its path since.
struct ArchiveFile
{
    QString path;
    FileIdentity identity; // when it was opened
    FILE* handle = nullptr; // owned by the archive read from it
    std::shared_ptr<char> buffer; // handle's, to be kept until the archive is discarded
};

// Gives handle a read buffer large enough for libzip's reads, which is to be kept
// while the handle is used; null where there is no memory for it.
std::shared_ptr<char> useReadBuffer(FILE* handle);

// Opens the archive at path for reading; nothing when the file cannot be opened or
// is no archive libzip can read.
zip_t* openArchive(const QString& path, ArchiveFile& file);

// Opens the archive that file was opened from once more, and only if the same file
// in the same state still stands at its path; again must outlive the archive.
zip_t* reopenArchive(const ArchiveFile& file, ArchiveFile& again);

// True when the file is still in the state it was opened in.
bool isUnchanged(const ArchiveFile& file);

// The platform's part: the file opened for reading, its identity taken from the
// open handle.
FILE* openForReading(const QString& path);
std::optional<FileIdentity> fileIdentity(FILE* handle);

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_ARCHIVEFILE_H
