#include "package/PrivateFolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlabrix::detail {

UpdateFailure createPrivateFolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // The umask can only take bits away from 0700; a umask that takes the owner's
    // own bits is undone below, which never opens the folder to anyone else.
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
    if (::lstat(name.constData(), &made) == 0 && (made.st_mode & 07777) != 0700
        && ::chmod(name.constData(), 0700) != 0)
        return failureOfError(errno, UpdateFailure::Other);
    return UpdateFailure::None;
}

} // namespace orlabrix::detail
