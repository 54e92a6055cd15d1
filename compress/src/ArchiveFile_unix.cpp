// open() of a file beyond 2 GiB fails on 32-bit systems without it.
#define _FILE_OFFSET_BITS 64

#include "ArchiveFile.h"

#include <QFile>
#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace orlabrix::detail {

qintptr openForReading(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void closeFile(qintptr handle)
{
    if (handle != -1)
        ::close(static_cast<int>(handle));
}

} // namespace orlabrix::detail
