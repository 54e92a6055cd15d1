// stat() of a file beyond 2 GiB fails on 32-bit systems without it.
#define _FILE_OFFSET_BITS 64

#include "cipher/RegularFile.h"

#include <QByteArray>
#include <QFileInfo>
#include <QLatin1Char>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlabrix::detail {

namespace {

bool isRegular(const struct stat& status)
{
    return S_ISREG(status.st_mode);
}

// Without O_NONBLOCK, opening a FIFO waits for a writer. The path may be swapped
// between a look at it and the open, so the descriptor itself is what is checked.
int openRegularDescriptor(const QByteArray& name)
{
    struct stat status;
    // A first look spares devices and FIFOs the side effects of being opened.
    if (::stat(name.constData(), &status) != 0 || !isRegular(status))
        return -1;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &status) != 0 || !isRegular(status) || flags < 0
        || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool openRegularFile(QFile& file)
{
    // Qt's resources live in memory and never wait; some are folders.
    if (file.fileName().startsWith(QLatin1Char(':')))
        return QFileInfo(file).isFile() && file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    const int fd = openRegularDescriptor(QFile::encodeName(file.fileName()));
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace orlabrix::detail
