// stat() of a file beyond 2 GiB fails on 32-bit systems without it.
#define _FILE_OFFSET_BITS 64

#include "package/FileReplacement.h"

#include "FileIdentity.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlabrix::detail {

struct LockedFile
{
    int fd = -1;
    FileIdentity read; // the file as it was once locked
    // Its owner and permission bits then, which the new version takes.
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
};

void LockedFileRelease::operator()(LockedFile* file) const
{
    // Closing the descriptor drops the lock.
    if (file->fd >= 0)
        ::close(file->fd);
    delete file;
}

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

// An exclusive lock on the open file, waiting for it. Where the file system has no
// such locks (some network ones), the update goes on without: the state checks
// still hold against every writer.
void lockExclusively(int fd)
{
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// Swaps the two names' files in one step; false with errno set where the system or
// the file system cannot.
bool exchange(const QByteArray& a, const QByteArray& b)
{
#if defined(RENAME_EXCHANGE)
    return ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0;
#else
    (void)a;
    (void)b;
    errno = ENOSYS;
    return false;
#endif
}

void flushFolderOf(const QString& path)
{
    // The move itself is durable only once the folder is flushed. Once moved, the
    // target holds the new version whole whatever the flush says, and a failure
    // could only be reported as a change that did not happen.
    const int folder = openRetrying(QFile::encodeName(QFileInfo(path).absolutePath()), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        (void)syncRetrying(folder);
        ::close(folder);
    }
}

// What a failed move over target names: the package itself where it cannot be
// replaced (immutable, a mount point of its own), else its folder. The folder took
// the work folder a moment ago, so it is seldom the folder.
QString moveFailureSubject(int error, const QString& target)
{
    return error == EPERM || error == EBUSY ? target : QFileInfo(target).absolutePath();
}

} // namespace

UpdateFailure problemWithFile(const QString& path, UpdateFailure missing, UpdateFailure notRegular)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return failureOfError(errno, missing);
    return S_ISREG(status.st_mode) ? UpdateFailure::None : notRegular;
}

std::unique_ptr<LockedFile, LockedFileRelease> lockFile(const QString& target, UpdateReport& report)
{
    const QByteArray name = QFile::encodeName(target);
    // Each round locks the file that stands at the path; when another replacement
    // put a new one there while this one waited, the next round locks that.
    for (int round = 0; round < 100; ++round) {
        std::unique_ptr<LockedFile, LockedFileRelease> locked(new LockedFile);
        // Not waiting for a FIFO put there meanwhile; not following a link.
        locked->fd = openRetrying(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (locked->fd < 0) {
            const int error = errno;
            refuse(report, error == ELOOP ? UpdateFailure::PackageChanged
                                          : failureOfError(error, UpdateFailure::PackageMissing),
                   target);
            return nullptr;
        }
        struct stat opened;
        if (::fstat(locked->fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            refuse(report, UpdateFailure::NotARegularFile, target);
            return nullptr;
        }
        lockExclusively(locked->fd);
        const std::optional<FileIdentity> there = fileIdentity(target);
        const std::optional<FileIdentity> held = fileIdentityOfHandle(locked->fd);
        if (!held || ::fstat(locked->fd, &opened) != 0) {
            refuse(report, failureOfError(errno, UpdateFailure::PackageMissing), target);
            return nullptr;
        }
        if (!there || !there->isSameFile(*held))
            continue;
        locked->read = *held;
        locked->owner = opened.st_uid;
        locked->group = opened.st_gid;
        locked->mode = opened.st_mode & 07777;
        return locked;
    }
    refuse(report, UpdateFailure::PackageChanged, target);
    return nullptr;
}

bool isUnchanged(const LockedFile& locked, const QString& target)
{
    const std::optional<FileIdentity> there = fileIdentity(target);
    return there && *there == locked.read;
}

QByteArray bytesOf(const LockedFile& locked, qint64 offset, int bytes)
{
    QByteArray read(bytes, '\0');
    int got = 0;
    while (got < bytes) {
        const ssize_t part = ::pread(locked.fd, read.data() + got, static_cast<size_t>(bytes - got), offset + got);
        if (part < 0 && errno == EINTR)
            continue;
        if (part <= 0)
            break;
        got += static_cast<int>(part);
    }
    read.truncate(got);
    return read;
}

qint64 sizeOf(const LockedFile& locked)
{
    const std::optional<FileIdentity> held = fileIdentityOfHandle(locked.fd);
    return held ? held->size : 0;
}

bool replaceFileDurably(const QString& temporary, const QString& target, LockedFile& locked,
                        UpdateReport& report, bool& keepTemporary)
{
    keepTemporary = false;
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(target);
    const int fd = openRetrying(from, O_RDONLY | O_NOFOLLOW);
    if (fd < 0)
        return refuse(report, failureOfError(errno, UpdateFailure::Other), temporary);
    const std::optional<FileIdentity> written = fileIdentityOfHandle(fd);
    bool ready = written.has_value();
    // The new file was private until now; it takes the old one's mode (and owner,
    // where the process may set it: only a privileged one can give a file away)
    // just before it takes its place, and the flush takes these with the bytes.
    if (ready) {
        (void)!::fchown(fd, locked.owner, locked.group);
        ready = ::fchmod(fd, locked.mode) == 0;
    }
    // A failure here is the disk's or the file system's: it names the folder.
    const QString folder = QFileInfo(target).absolutePath();
    if (!ready || !syncRetrying(fd)) {
        const int error = errno;
        ::close(fd);
        return refuse(report, failureOfError(error, UpdateFailure::Other), folder);
    }
    if (::close(fd) != 0)
        return refuse(report, failureOfError(errno, UpdateFailure::Other), folder);

    if (!isUnchanged(locked, target))
        return refuse(report, UpdateFailure::PackageChanged, target);

    if (exchange(from, to)) {
        // What the exchange took out is what stood at the path at that very moment.
        // It must be the file that was read, with the content that was read (the
        // exchange itself moved its change time, so size and modification time
        // stand for that).
        const std::optional<FileIdentity> taken = fileIdentity(temporary);
        const std::optional<FileIdentity> now = fileIdentityOfHandle(locked.fd);
        const bool asRead = taken && now && taken->isSameFile(locked.read) && now->size == locked.read.size
                            && now->modified == locked.read.modified;
        if (!asRead) {
            // The other writer's file goes back to the path, the new version back to
            // the temporary name, to be removed; should a third writer have put its
            // file under either name meanwhile, that file stays.
            const bool swappedBack = exchange(from, to);
            const std::optional<FileIdentity> back = fileIdentity(temporary);
            if (!swappedBack || !back || !back->isSameFile(*written))
                keepTemporary = true;
            flushFolderOf(target);
            return refuse(report, UpdateFailure::PackageChanged, target);
        }
        // The old version, now under the temporary name.
        (void)::unlink(from.constData());
        flushFolderOf(target);
        return true;
    }
    const int exchangeError = errno;
    if (exchangeError != EINVAL && exchangeError != ENOSYS && exchangeError != EOPNOTSUPP)
        return refuse(report, failureOfError(exchangeError, UpdateFailure::Other),
                      moveFailureSubject(exchangeError, target));

    // This file system cannot exchange: the last look, then one replacing move.
    if (!isUnchanged(locked, target))
        return refuse(report, UpdateFailure::PackageChanged, target);
    if (::rename(from.constData(), to.constData()) != 0) {
        const int error = errno;
        return refuse(report, failureOfError(error, UpdateFailure::Other), moveFailureSubject(error, target));
    }
    flushFolderOf(target);
    return true;
}

} // namespace orlabrix::detail
