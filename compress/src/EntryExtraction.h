#ifndef ORLABRIX_COMPRESS_ENTRYEXTRACTION_H
#define ORLABRIX_COMPRESS_ENTRYEXTRACTION_H

#include "files/FileIdentity.h"

#include <zip.h>

#include <QByteArray>
#include <QString>

#include <optional>

namespace orlabrix::detail {

// The entry's name as the zip format defines it: UTF-8 where the archive marks it
// so, code page 437 otherwise. Empty when libzip cannot give it.
QString entryName(zip_t* archive, zip_uint64_t index);

// True when the entry is stored as a symbolic link, or its kind cannot be told.
bool isStoredAsLink(zip_t* archive, zip_uint64_t index);

// True when the entry may be written below a folder under relativePath: the path
// stays inside the folder and the entry is not stored as a symbolic link.
bool isExtractable(zip_t* archive, zip_uint64_t index, const QString& relativePath);

constexpr zip_uint64_t noSizeLimit = ~zip_uint64_t(0);

// Writes the entry to folder + "/" + relativePath (see ZipInput for the rules). An
// entry declared or found to be longer than sizeLimit bytes is refused.
bool extractEntry(zip_t* archive, zip_uint64_t index, const QString& folder, const QString& relativePath,
                  zip_uint64_t sizeLimit = noSizeLimit);

// Checks the entry as extractEntry does and makes the folders on its way; target is
// then the file to write, or empty for a folder entry (whose folder is made).
bool prepareTarget(zip_t* archive, zip_uint64_t index, const QString& folder, const QString& relativePath,
                   QString& target);

// Writes the entry as extractEntry does, for a scratch copy: the file is created
// (never replacing anything), not flushed to disk, and takes the entry's time; a
// write that fails removes it. written receives the identity of the file as left,
// and stays empty for a folder.
bool extractScratchEntry(zip_t* archive, zip_uint64_t index, const QString& folder, const QString& relativePath,
                         std::optional<FileIdentity>& written, zip_uint64_t sizeLimit = noSizeLimit);

// extractScratchEntry in two steps, for a thread that reads the archive and another
// that writes the file: the entry checked, its folders made and its bytes read into
// memory; then the file written from there.
struct ScratchEntry
{
    zip_stat_t stat;
    QString target; // empty for a folder entry
    QByteArray bytes;
};
bool readScratchEntry(zip_t* archive, zip_uint64_t index, const QString& folder, const QString& relativePath,
                      ScratchEntry& entry, zip_uint64_t sizeLimit = noSizeLimit);
bool writeScratchEntry(const ScratchEntry& entry, std::optional<FileIdentity>& written);

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_ENTRYEXTRACTION_H
