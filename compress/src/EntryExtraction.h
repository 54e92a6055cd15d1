#ifndef ORLABRIX_COMPRESS_ENTRYEXTRACTION_H
#define ORLABRIX_COMPRESS_ENTRYEXTRACTION_H

#include <zip.h>

#include <QString>

namespace orlabrix::detail {

// The entry's name as the zip format defines it: UTF-8 where the archive marks it
// so, code page 437 otherwise. Empty when libzip cannot give it.
QString entryName(zip_t* archive, zip_uint64_t index);

// True when the entry may be written below a folder under relativePath: the path
// stays inside the folder and the entry is not stored as a symbolic link.
bool isExtractable(zip_t* archive, zip_uint64_t index, const QString& relativePath);

constexpr zip_uint64_t noSizeLimit = ~zip_uint64_t(0);

// Writes the entry to folder + "/" + relativePath (see ZipInput for the rules). An
// entry declared or found to be longer than sizeLimit bytes is refused.
bool extractEntry(zip_t* archive, zip_uint64_t index, const QString& folder, const QString& relativePath,
                  zip_uint64_t sizeLimit = noSizeLimit);

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_ENTRYEXTRACTION_H
