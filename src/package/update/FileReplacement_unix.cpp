// stat() of a file beyond 2 GiB fails on 32-bit systems without it.
#define _FILE_OFFSET_BITS 64

#include "package/update/FileReplacement.h"

#include "package/update/FileAccess.h"

#include "files/FileFlush.h"
#include "files/FileIdentity.h"
#include "files/FileRead.h"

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
    int folder = -1; // the target's folder, which every later step goes through
    QByteArray name; // the target's name in it
    int fd = -1;
    FileIdentity read; // the file as it was once locked

    // The new version, while this object holds it.
    QByteArray temporaryName;
    int temporary = -1;

    ~LockedFile();
};

namespace {

void closeDescriptor(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

LockedFile::~LockedFile()
{
    closeDescriptor(temporary);
    // Closing the descriptor drops the lock.
    closeDescriptor(fd);
    closeDescriptor(folder);
}

void LockedFileRelease::operator()(LockedFile* file) const
{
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

int openInFolder(int folder, const QByteArray& name, int flags, mode_t mode = 0)
{
    int fd = -1;
    do {
        fd = ::openat(folder, name.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Swaps the two names' files in the folder in one step; false with errno set where
// the system or the file system cannot.
bool exchange(int folder, const QByteArray& a, const QByteArray& b)
{
#if defined(RENAME_EXCHANGE)
    return ::renameat2(folder, a.constData(), folder, b.constData(), RENAME_EXCHANGE) == 0;
#else
    (void)folder;
    (void)a;
    (void)b;
    errno = ENOSYS;
    return false;
#endif
}

// The move itself is durable only once the folder is flushed. Once moved, the
// target holds the new version whole whatever the flush says, and a failure could
// only be reported as a change that did not happen.
void flushFolder(const LockedFile& locked)
{
    (void)flushToDisk(locked.folder);
}

// What a failed move over target names: the package itself where it cannot be
// replaced (immutable, a mount point of its own), else its folder.
QString moveFailureSubject(int error, const QString& target)
{
    return error == EPERM || error == EBUSY ? target : QFileInfo(target).absolutePath();
}

// Whether the name in the folder still holds the very file open as fd.
bool holds(const LockedFile& locked, const QByteArray& name, int fd)
{
    const std::optional<FileIdentity> there = fileIdentityAt(locked.folder, name.constData());
    const std::optional<FileIdentity> open = fileIdentityOfHandle(fd);
    return there && open && there->isSameFile(*open);
}

} // namespace

UpdateFailure problemWithFile(const QString& path, UpdateFailure missing, UpdateFailure notRegular)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        // Links that lead to one another name no file, and no file of another kind.
        return errno == ELOOP ? notRegular : failureOfError(errno, missing);
    }
    return S_ISREG(status.st_mode) ? UpdateFailure::None : notRegular;
}

std::unique_ptr<LockedFile, LockedFileRelease> openFile(const QString& target, UpdateReport& report)
{
    const QFileInfo info(target);
    std::unique_ptr<LockedFile, LockedFileRelease> locked(new LockedFile);
    locked->name = QFile::encodeName(info.fileName());
    locked->folder = openRetrying(QFile::encodeName(info.absolutePath()), O_RDONLY | O_DIRECTORY);
    if (locked->folder < 0) {
        refuse(report, failureOfError(errno, UpdateFailure::PackageMissing), info.absolutePath());
        return nullptr;
    }
    // Not waiting for a FIFO put there meanwhile; not following a link.
    locked->fd = openInFolder(locked->folder, locked->name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (locked->fd < 0) {
        const int error = errno;
        refuse(report,
               error == ELOOP ? UpdateFailure::PackageChanged : failureOfError(error, UpdateFailure::PackageMissing),
               target);
        return nullptr;
    }
    struct stat opened;
    if (::fstat(locked->fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        refuse(report, UpdateFailure::NotARegularFile, target);
        return nullptr;
    }
    return locked;
}

UpdateFailure replacementProblem(const LockedFile& locked, const QString& target, QString& subject)
{
    struct stat file;
    struct stat folder;
    if (::fstat(locked.fd, &file) != 0 || ::fstat(locked.folder, &folder) != 0)
        return failureOfError(errno, UpdateFailure::Other);
    // As a write to it would be judged; the new version would otherwise take the place
    // of a file that its owner or root protected.
    if (::faccessat(locked.folder, locked.name.constData(), W_OK, 0) != 0) {
        const int error = errno;
        // A read-only file system is the folder's as much as the file's.
        subject = error == EROFS ? QFileInfo(target).absolutePath() : target;
        // Its owner's own protection, which its owner can undo, rather than someone
        // else's file.
        const mode_t writable = file.st_uid == ::getuid() ? S_IWUSR : S_IWUSR | S_IWGRP | S_IWOTH;
        if (error == EACCES && !(file.st_mode & writable))
            return UpdateFailure::ReadOnly;
        return failureOfError(error, UpdateFailure::PackageMissing);
    }
    // In a sticky folder only the file's owner, the folder's and root may replace it.
    const uid_t user = ::geteuid();
    if ((folder.st_mode & S_ISVTX) && user != 0 && file.st_uid != user && folder.st_uid != user) {
        subject = QFileInfo(target).absolutePath();
        return UpdateFailure::PermissionDenied;
    }
    return UpdateFailure::None;
}

quint64 linkCount(const LockedFile& locked)
{
    struct stat file;
    return ::fstat(locked.fd, &file) == 0 ? static_cast<quint64>(file.st_nlink) : 1;
}

bool tryLock(LockedFile& locked)
{
    if (::flock(locked.fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    // Where the file system has no such locks (some network ones), the update goes on
    // without: the state checks still hold against every writer.
    return errno != EWOULDBLOCK && errno != EINTR;
}

std::optional<FileIdentity> heldIdentity(const LockedFile& locked)
{
    return fileIdentityOfHandle(locked.fd);
}

void keepSettled(LockedFile& locked, const FileIdentity& state)
{
    locked.read = state;
}

const FileIdentity& lockedState(const LockedFile& locked)
{
    return locked.read;
}

std::optional<FileIdentity> identityAtName(const LockedFile& locked, const QString&)
{
    return fileIdentityAt(locked.folder, locked.name.constData());
}

qint64 readFrom(const LockedFile& locked, quint64 offset, char* data, qint64 length)
{
    return readAt(locked.fd, offset, data, static_cast<std::size_t>(length));
}

qint64 sizeOf(const LockedFile& locked)
{
    const std::optional<FileIdentity> held = fileIdentityOfHandle(locked.fd);
    return held ? held->size : 0;
}

UpdateFailure createTemporaryFile(LockedFile& locked, const QString& name)
{
    removeTemporaryFile(locked);
    locked.temporaryName = QFile::encodeName(name);
    // Open to this user alone from the first moment, whatever the umask.
    locked.temporary =
        openInFolder(locked.folder, locked.temporaryName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (locked.temporary < 0) {
        const int error = errno;
        locked.temporaryName.clear();
        // The user's own folder, made read-only by taking its write bit: read-only,
        // which its owner can undo, rather than someone else's folder.
        struct stat folder;
        if (error == EACCES && ::fstat(locked.folder, &folder) == 0 && folder.st_uid == ::geteuid()
            && !(folder.st_mode & S_IWUSR))
            return UpdateFailure::ReadOnly;
        return failureOfError(error, UpdateFailure::Other);
    }
    if (::fchmod(locked.temporary, S_IRUSR | S_IWUSR) != 0) {
        const int error = errno;
        removeTemporaryFile(locked);
        return failureOfError(error, UpdateFailure::Other);
    }
    return UpdateFailure::None;
}

UpdateFailure writeTemporaryFile(LockedFile& locked, quint64 offset, const char* data, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t part = ::pwrite(locked.temporary, data + done, static_cast<size_t>(length - done),
                                      static_cast<off_t>(offset + static_cast<quint64>(done)));
        if (part < 0 && errno == EINTR)
            continue;
        if (part <= 0)
            return failureOfError(part < 0 ? errno : ENOSPC, UpdateFailure::Other);
        done += part;
    }
    return UpdateFailure::None;
}

void removeTemporaryFile(LockedFile& locked)
{
    if (locked.temporary < 0)
        return;
    // Only the file made here: another one that took its name stays.
    if (holds(locked, locked.temporaryName, locked.temporary))
        (void)::unlinkat(locked.folder, locked.temporaryName.constData(), 0);
    closeDescriptor(locked.temporary);
    locked.temporaryName.clear();
}

bool replaceFileDurably(LockedFile& locked, const QString& target, const QString& given, UpdateReport& report)
{
    const QString folder = QFileInfo(target).absolutePath();
    if (locked.temporary < 0)
        return refuse(report, UpdateFailure::Other, folder);
    const std::optional<FileIdentity> written = fileIdentityOfHandle(locked.temporary);
    if (!written) {
        const int error = errno;
        removeTemporaryFile(locked);
        return refuse(report, failureOfError(error, UpdateFailure::Other), folder);
    }
    // The new file was private until now; it takes the old one's access just before
    // it takes its place, and the flush takes these with the bytes.
    QString notKept;
    const UpdateFailure carried = carryAccess(locked.fd, locked.temporary, notKept);
    if (carried != UpdateFailure::None) {
        removeTemporaryFile(locked);
        return refuse(report, carried, carried == UpdateFailure::AccessNotKept ? target : folder, notKept);
    }
    // A failure here is the disk's or the file system's: it names the folder.
    if (!flushToDisk(locked.temporary)) {
        const int error = errno;
        removeTemporaryFile(locked);
        return refuse(report, failureOfError(error, UpdateFailure::Other), folder);
    }
    // Whoever may write the folder could have put a file of their own at the
    // temporary name.
    if (!holds(locked, locked.temporaryName, locked.temporary)) {
        removeTemporaryFile(locked);
        return refuse(report, UpdateFailure::PackageChanged, folder);
    }
    // The link given may have been pointed elsewhere meanwhile: then the package
    // that the caller names is not the one updated.
    if (!isUnchanged(locked, target) || !stillLeadsThere(given, target)) {
        removeTemporaryFile(locked);
        return refuse(report, UpdateFailure::PackageChanged, target);
    }

    if (exchange(locked.folder, locked.temporaryName, locked.name)) {
        // What the exchange took out is what stood at the name at that very moment.
        // It must be the file that was read, with the content that was read (the
        // exchange itself moved its change time, so size and modification time
        // stand for that).
        const std::optional<FileIdentity> taken = fileIdentityAt(locked.folder, locked.temporaryName.constData());
        const std::optional<FileIdentity> now = fileIdentityOfHandle(locked.fd);
        const bool asRead = taken && now && taken->isSameFile(locked.read) && now->size == locked.read.size
                            && now->modified == locked.read.modified;
        // And what it put in must be the new version, still named by the target's
        // path: whoever may rename things in the folder could have put a file or a
        // link of their own under the temporary name, or moved the folder away.
        const std::optional<FileIdentity> atPath = fileIdentity(target);
        const bool oursAtName = holds(locked, locked.name, locked.temporary);
        if (asRead && !oursAtName) {
            // Another file was renamed over the new version after the exchange: that is
            // the newest change, and it stays. The old version goes, as it would have.
            const std::optional<FileIdentity> old = fileIdentityAt(locked.folder, locked.temporaryName.constData());
            if (old && old->isSameFile(locked.read))
                (void)::unlinkat(locked.folder, locked.temporaryName.constData(), 0);
            closeDescriptor(locked.temporary);
            locked.temporaryName.clear();
            flushFolder(locked);
            return refuse(report, UpdateFailure::PackageChanged, target);
        }
        const bool putIn = oursAtName && atPath && atPath->isSameFile(*written);
        if (!asRead || !putIn) {
            // The other writer's file goes back to the name, the new version back to
            // the temporary name, to be removed; should a third writer have put its
            // file under either name meanwhile, that file stays.
            (void)exchange(locked.folder, locked.temporaryName, locked.name);
            removeTemporaryFile(locked);
            flushFolder(locked);
            return refuse(report, UpdateFailure::PackageChanged, target);
        }
        // The old version, now under the temporary name.
        (void)::unlinkat(locked.folder, locked.temporaryName.constData(), 0);
        closeDescriptor(locked.temporary);
        locked.temporaryName.clear();
        flushFolder(locked);
        return true;
    }
    const int exchangeError = errno;
    if (exchangeError != EINVAL && exchangeError != ENOSYS && exchangeError != EOPNOTSUPP) {
        removeTemporaryFile(locked);
        return refuse(report, failureOfError(exchangeError, UpdateFailure::Other),
                      moveFailureSubject(exchangeError, target));
    }

    // This file system cannot exchange: the last look, then one replacing move.
    if (!isUnchanged(locked, target) || !stillLeadsThere(given, target)
        || !holds(locked, locked.temporaryName, locked.temporary)) {
        removeTemporaryFile(locked);
        return refuse(report, UpdateFailure::PackageChanged, target);
    }
    if (::renameat(locked.folder, locked.temporaryName.constData(), locked.folder, locked.name.constData()) != 0) {
        const int error = errno;
        removeTemporaryFile(locked);
        return refuse(report, failureOfError(error, UpdateFailure::Other), moveFailureSubject(error, target));
    }
    // Without an exchange nothing can be undone: where someone who may rename things
    // in the folder put a file of their own under the temporary name in the moment
    // before the move, that file now stands at the target, and the update says so
    // rather than that it succeeded.
    const std::optional<FileIdentity> atPath = fileIdentity(target);
    const bool putIn = holds(locked, locked.name, locked.temporary) && atPath && atPath->isSameFile(*written);
    closeDescriptor(locked.temporary);
    locked.temporaryName.clear();
    flushFolder(locked);
    if (!putIn)
        return refuse(report, UpdateFailure::PackageChanged, target);
    return true;
}

} // namespace orlabrix::detail
