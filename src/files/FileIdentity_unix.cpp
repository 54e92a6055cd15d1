// stat() of a file beyond 2 GiB fails on 32-bit systems without it.
#define _FILE_OFFSET_BITS 64

#include "files/FileIdentity.h"

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>

namespace orlabrix::detail {

namespace {

// Shared last step of the lookups below, which differ in how they fill status.
std::optional<FileIdentity> identityOf(const struct stat& status)
{
    // After lstat, or fstatat without following, a link still has its own type here, so this test
    // turns links away along with folders and devices.
    if (!S_ISREG(status.st_mode))
        return std::nullopt;
    constexpr qint64 nano = 1000000000;
    FileIdentity identity;
    identity.device = static_cast<quint64>(status.st_dev);
    identity.file = static_cast<quint64>(status.st_ino);
    identity.size = static_cast<qint64>(status.st_size);
    // Widened before multiplying, as a 32-bit time_t would overflow: 5 s and 20 ns give
    // 5000000020.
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

std::optional<FileIdentity> fileIdentityThroughLinks(const QString& path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return identityOf(status);
}

std::optional<FileIdentity> fileIdentityOfHandle(qintptr handle)
{
    struct stat status;
    if (::fstat(static_cast<int>(handle), &status) != 0)
        return std::nullopt;
    return identityOf(status);
}

// A relative name is looked up from the open folder itself, so a rename of that folder meanwhile
// does not lead the lookup elsewhere.
std::optional<FileIdentity> fileIdentityAt(int folder, const char* name)
{
    struct stat status;
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return identityOf(status);
}

// Skips identityOf, which would refuse folders. The device is compared as well because inode
// numbers are unique just within one file system.
bool isSameFile(const QString& one, const QString& other)
{
    struct stat first;
    struct stat second;
    return ::stat(QFile::encodeName(one).constData(), &first) == 0
           && ::stat(QFile::encodeName(other).constData(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

} // namespace orlabrix::detail
