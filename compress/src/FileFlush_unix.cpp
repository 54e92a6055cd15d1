#include "FileFlush.h"

#include <QFile>
#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace orlabrix::detail {

bool flushFileToDisk(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    // fsync flushes the file whichever descriptor wrote it; its failure (EIO, or a
    // delayed ENOSPC on network file systems) means the bytes may not be there.
    int flushed = -1;
    do {
        flushed = ::fsync(fd);
    } while (flushed != 0 && errno == EINTR);
    const bool closed = ::close(fd) == 0;
    return flushed == 0 && closed;
}

} // namespace orlabrix::detail
