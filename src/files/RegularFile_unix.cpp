// stat() of a file beyond 2 GiB fails on 32-bit systems without it.
#define _FILE_OFFSET_BITS 64

#include "files/RegularFile.h"

#include <QByteArray>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlabrix::detail {

namespace {

bool isRegular(const struct stat& status)
{
    return S_ISREG(status.st_mode);
}

OpenFailure failureOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return OpenFailure::Missing;
    case EACCES:
    case EPERM:
        return OpenFailure::PermissionDenied;
    default:
        return OpenFailure::Other;
    }
}

// Without O_NONBLOCK, opening a FIFO waits for a writer. The path may be swapped
// between a look at it and the open, so the descriptor itself is what is checked.
int openRegularDescriptor(const QByteArray& name, OpenFailure& why)
{
    struct stat status;
    // A first look spares devices and FIFOs the side effects of being opened.
    if (::stat(name.constData(), &status) != 0) {
        why = failureOf(errno);
        return -1;
    }
    if (!isRegular(status)) {
        why = OpenFailure::NotRegular;
        return -1;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = failureOf(errno);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    const bool known = ::fstat(fd, &status) == 0;
    if (!known || !isRegular(status) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        why = known && !isRegular(status) ? OpenFailure::NotRegular : OpenFailure::Other;
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool openRegularSystemFile(QFile& file, OpenFailure& why)
{
    const int fd = openRegularDescriptor(QFile::encodeName(file.fileName()), why);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        why = OpenFailure::Other;
        return false;
    }
    return true;
}

} // namespace orlabrix::detail
