#ifndef ORLABRIX_COMPRESS_ARCHIVELAYOUT_H
#define ORLABRIX_COMPRESS_ARCHIVELAYOUT_H

#include <orlabrix/ZipInput.h>

#include "ArchiveFile.h"

namespace orlabrix::detail {

// Where the entries of the archive opened from file lie, and whether its local
// headers agree with its central directory, as libzip finds them: the file is
// opened once more with ZIP_CHECKCONS through a source that notes where libzip
// reads. False, with layout.failure telling why, when the file cannot be opened or
// read again in the state it was opened in, or layout.keepGoing or the cancellation
// flag stops the reading.
bool readArchiveLayout(const ArchiveFile& file, ZipInput::ArchiveLayout& layout);

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_ARCHIVELAYOUT_H
