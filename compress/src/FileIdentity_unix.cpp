#include "ArchiveFile.h"
#include "FileIdentity.h"

#include <QFile>
#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlabrix::detail {

namespace {

std::optional<FileIdentity> identityOf(const struct stat& status)
{
    if (!S_ISREG(status.st_mode))
        return std::nullopt;
    constexpr qint64 nano = 1000000000;
    FileIdentity identity;
    identity.device = static_cast<quint64>(status.st_dev);
    identity.file = static_cast<quint64>(status.st_ino);
    identity.size = static_cast<qint64>(status.st_size);
    identity.modified = static_cast<qint64>(status.st_mtim.tv_sec) * nano + status.st_mtim.tv_nsec;
    identity.changed = static_cast<qint64>(status.st_ctim.tv_sec) * nano + status.st_ctim.tv_nsec;
    return identity;
}

} // namespace

std::optional<FileIdentity> fileIdentity(const QString& path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return identityOf(status);
}

std::optional<FileIdentity> fileIdentity(FILE* handle)
{
    struct stat status;
    if (::fstat(::fileno(handle), &status) != 0)
        return std::nullopt;
    return identityOf(status);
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
