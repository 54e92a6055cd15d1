#include "ArchiveFile.h"

#include <QFile>
#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace orlabrix::detail {

std::optional<FileIdentity> fileIdentity(FILE* handle)
{
    return fileIdentityOfHandle(::fileno(handle));
}

FILE* openForReading(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return nullptr;
    FILE* handle = ::fdopen(fd, "rb");
    if (!handle)
        ::close(fd);
    return handle;
}

} // namespace orlabrix::detail
