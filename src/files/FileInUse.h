#ifndef ORLABRIX_FILES_FILEINUSE_H
#define ORLABRIX_FILES_FILEINUSE_H

#include <QString>

namespace orlabrix::detail {

// Holds that another program keeps on a file. On Windows a handle open without read
// sharing keeps every other reader from opening the file, and a lock on some of its
// bytes keeps them from reading those; on Unix neither binds those who do not ask,
// so these are never found there.

// Whether another program holds the file at path so that it cannot be opened for
// reading.
bool heldFromOpening(const QString& path);
// Whether another program locks some of the bytes of the file at path against its
// readers. To be asked once a read failed: the look takes a shared lock of them all
// for a moment, which fails the writes of others meanwhile.
bool bytesLockedByAnother(const QString& path);

// Windows only: the same for the first size bytes of a file open as handle (a
// HANDLE) for reading.
bool bytesLockedByAnother(qintptr handle, qint64 size);
// The system's error for an open of the file at path for deletion, as a move over
// it opens it, with every sharing granted: ERROR_SUCCESS where it may be deleted,
// a sharing violation where another handle holds it without delete sharing, access
// denied where the rules of the file or its folder deny the deletion.
unsigned long deletionRefusal(const QString& path);
// Whether a system error of an open says that another holds the file so.
bool isHeldError(unsigned long error);

} // namespace orlabrix::detail

#endif // ORLABRIX_FILES_FILEINUSE_H
