#ifndef ORLABRIX_COMPRESS_FILEFLUSH_H
#define ORLABRIX_COMPRESS_FILEFLUSH_H

class QString;

namespace orlabrix::detail {

// Forces the bytes and the metadata of the file at path onto the disk; false when
// the file cannot be opened or the system reports that the flush failed.
bool flushFileToDisk(const QString& path);

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_FILEFLUSH_H
