#ifndef ORLABRIX_COMPRESS_ARCHIVEVERIFICATION_H
#define ORLABRIX_COMPRESS_ARCHIVEVERIFICATION_H

#include "ArchiveFile.h"
#include "EntryReading.h"

#include <zip.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace orlabrix::detail {

// ZipInput::VerifyAllEntries: every entry of archive (opened from file) read through
// to its end and checked. Complete when all are sound; else what was wrong with the
// entry at failed, the lowest index that a reader found wrong.
ReadOutcome verifyAll(zip_t* archive, const ArchiveFile& file, zip_uint64_t& failed);

// Told the bytes read in all so far; false stops the reading.
using ReadProgress = std::function<bool(zip_uint64_t done)>;

// ZipInput::VerifyEntries: each entry of archive (opened from file) marked in wanted
// read through and checked, its outcome in outcomes (a ReadOutcome an entry, as a
// byte: Complete where not wanted, Cancelled where the reading stopped before it).
// progress is told on the calling thread only. False when progress or the
// cancellation flag stopped it.
bool verifyEach(zip_t* archive, const ArchiveFile& file, const std::vector<bool>& wanted,
                std::vector<std::uint8_t>& outcomes, const ReadProgress& progress);

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_ARCHIVEVERIFICATION_H
