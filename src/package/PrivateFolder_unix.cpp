#include "package/PrivateFolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlabrix::detail {

namespace {

// Gives the folder just made back the owner's bits that the umask took, through the
// folder itself, so that a link put in its place meanwhile is never followed; 0, or
// the error.
int makeOwnerOnly(const QByteArray& name)
{
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Without its read bit the folder cannot be opened: by name then, but not
        // through a link either.
        if (errno != EACCES)
            return errno;
        return ::fchmodat(AT_FDCWD, name.constData(), 0700, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    }
    const int error = ::fchmod(fd, 0700) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

} // namespace

UpdateFailure createPrivateFolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // The umask can only take bits away from 0700; one that takes some of the
    // owner's own (0077 takes none, 0277 does) is undone below, which never opens
    // the folder to anyone else.
    if (::mkdir(name.constData(), 0700) != 0) {
        const int error = errno;
        // The user's own folder, made read-only by taking its write bit: read-only,
        // which its owner can undo, rather than someone else's folder.
        struct stat parent;
        const QByteArray above = QFile::encodeName(QFileInfo(path).path());
        if (error == EACCES && ::stat(above.constData(), &parent) == 0 && parent.st_uid == ::geteuid()
            && !(parent.st_mode & S_IWUSR))
            return UpdateFailure::ReadOnly;
        return failureOfError(error, UpdateFailure::PackageMissing);
    }
    struct stat made;
    if (::lstat(name.constData(), &made) == 0 && (made.st_mode & 07777) != 0700) {
        const int error = makeOwnerOnly(name);
        if (error != 0)
            return failureOfError(error, UpdateFailure::Other);
    }
    return UpdateFailure::None;
}

} // namespace orlabrix::detail
