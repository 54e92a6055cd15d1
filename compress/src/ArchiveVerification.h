#ifndef ORLABRIX_COMPRESS_ARCHIVEVERIFICATION_H
#define ORLABRIX_COMPRESS_ARCHIVEVERIFICATION_H

#include "ArchiveFile.h"
#include "EntryReading.h"

#include <zip.h>

namespace orlabrix::detail {

// ZipInput::VerifyAllEntries: every entry of archive (opened from file) read through
// to its end and checked. Complete when all are sound; else what was wrong with the
// entry at failed, the lowest index that a reader found wrong.
ReadOutcome verifyAll(zip_t* archive, const ArchiveFile& file, zip_uint64_t& failed);

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_ARCHIVEVERIFICATION_H
