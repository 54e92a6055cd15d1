#include "files/FileFlush.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace orlabrix::detail {

bool flushToDisk(int handle)
{
    // A failed fsync (EIO, or a delayed ENOSPC on network file systems) means the
    // bytes may not be on the disk, whatever the writes said.
    int flushed = -1;
    do {
        flushed = ::fsync(handle);
    } while (flushed != 0 && errno == EINTR);
    return flushed == 0;
}

void startWriteBack(int handle, qint64 from, qint64 length)
{
#if defined(SYNC_FILE_RANGE_WRITE)
    // Only a hint: errors come back from the final flush.
    (void)::sync_file_range(handle, from, length, SYNC_FILE_RANGE_WRITE);
#else
    (void)handle;
    (void)from;
    (void)length;
#endif
}

} // namespace orlabrix::detail
