#ifndef ORLABRIX_FILES_FILEFLUSH_H
#define ORLABRIX_FILES_FILEFLUSH_H

#include <QtGlobal>

namespace orlabrix::detail {

// Forces the bytes and the metadata of the open file (a C runtime descriptor, as
// QFile::handle gives it) onto the disk; false when the system reports that the
// flush failed, so that the bytes may not be there.
bool flushToDisk(int handle);

// Asks the system to start writing the given range of the open file to the disk
// now, without waiting for it, so that the final flush has little left to do.
// Where the platform has no such request, nothing happens.
void startWriteBack(int handle, qint64 from, qint64 length);

} // namespace orlabrix::detail

#endif // ORLABRIX_FILES_FILEFLUSH_H
