#include "package/FileReplacement.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlabrix::detail {

namespace {

int openRetrying(const QByteArray& path, int flags)
{
    int fd = -1;
    do {
        fd = ::open(path.constData(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool syncRetrying(int fd)
{
    int result = -1;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// The new file's mode (and owner, where the process may set it) before it becomes
// the target; the flush that follows takes these with the bytes.
bool takeOverAttributes(int fd, const QByteArray& target)
{
    struct stat old;
    if (::stat(target.constData(), &old) != 0)
        return false;
    // Only a privileged process can give the file to someone else; for others the
    // file stays theirs, as any file they write.
    (void)!::fchown(fd, old.st_uid, old.st_gid);
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

} // namespace

bool replaceFileDurably(const QString& temporary, const QString& target)
{
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(target);
    const int fd = openRetrying(from, O_RDONLY | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool ready = takeOverAttributes(fd, to) && syncRetrying(fd);
    if (::close(fd) != 0 || !ready)
        return false;

    // rename(2) replaces the target in one step: no moment without a file there.
    if (::rename(from.constData(), to.constData()) != 0)
        return false;

    // The move itself is durable only once the folder is flushed. Once moved, the
    // target holds the new version whole whatever the flush says, and a failure
    // could only be reported as a change that did not happen.
    const int folder = openRetrying(QFile::encodeName(QFileInfo(target).absolutePath()), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        (void)syncRetrying(folder);
        ::close(folder);
    }
    return true;
}

} // namespace orlabrix::detail
