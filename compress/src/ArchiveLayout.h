#ifndef ORLABRIX_COMPRESS_ARCHIVELAYOUT_H
#define ORLABRIX_COMPRESS_ARCHIVELAYOUT_H

#include "ArchiveFile.h"
#include "ReadRecorder.h"
#include "ZipInputLayout.h"

#include <zip.h>

#include <memory>

namespace orlabrix::detail {

// Where the entries of the archive opened from file lie, and whether its local
// headers agree with its central directory, as libzip finds them: the file is
// opened once more with ZIP_CHECKCONS through a source that notes where libzip
// reads. False, with layout.failure telling why, when the file cannot be opened or
// read again in the state it was opened in, or layout.keepGoing or the cancellation
// flag stops the reading.
bool readArchiveLayout(const ArchiveFile& file, ArchiveLayout& layout);

// An archive opened as it was laid out, with what it reads through, which must
// outlive it.
struct LaidOutArchive
{
    zip_t* zip = nullptr;
    ArchiveFile file;
    RecorderHandle recorder;
};

// Opens the archive at path and lays it out in the same reading, as
// readArchiveLayout does: false, with layout.failure telling why, where the file is
// no archive libzip opens or the layout cannot be read; else opened holds the archive.
bool openLaidOut(const QString& path, ArchiveLayout& layout, LaidOutArchive& opened);

// Whether libzip reads the archive opened from file from the central directory that
// the file's last end record names, as ZipInput::ReadsLastDirectory tells it.
bool readsLastDirectory(const ArchiveFile& file);

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_ARCHIVELAYOUT_H
