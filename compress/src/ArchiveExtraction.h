#ifndef ORLABRIX_COMPRESS_ARCHIVEEXTRACTION_H
#define ORLABRIX_COMPRESS_ARCHIVEEXTRACTION_H

#include "ArchiveFile.h"
#include "InputArchive.h"

#include <QString>

namespace orlabrix::detail {

// ZipInput::TakeAll: every entry of archive (opened from file) below folder, each
// file written recorded in extracted as it was left.
bool takeAll(zip_t* archive, const ArchiveFile& file, const QString& folder, ExtractionRecord& extracted);

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_ARCHIVEEXTRACTION_H
