#include "package/update/FileAccess.h"

#include <QByteArray>
#include <QByteArrayList>

#include <cerrno>

#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace orlabrix::detail {

namespace {

QString groupName(gid_t group)
{
    QByteArray buffer(16384, '\0');
    struct group entry;
    struct group* found = nullptr;
    if (::getgrgid_r(group, &entry, buffer.data(), static_cast<size_t>(buffer.size()), &found) == 0 && found)
        return QStringLiteral("the group %1 (%2)").arg(QString::fromLocal8Bit(entry.gr_name)).arg(group);
    return QStringLiteral("the group %1").arg(group);
}

QString attributeName(const QByteArray& name)
{
    if (name == "system.posix_acl_access")
        return QStringLiteral("the access control list");
    return QStringLiteral("the extended attribute %1").arg(QString::fromLocal8Bit(name));
}

// The names of the file's extended attributes; false where they cannot be listed,
// with errno set. A file system without them has none.
bool attributeNames(int fd, QByteArrayList& names)
{
    names.clear();
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP || errno == ENOSYS;
        QByteArray list(static_cast<int>(size), '\0');
        const ssize_t got = size == 0 ? 0 : ::flistxattr(fd, list.data(), static_cast<size_t>(list.size()));
        if (got < 0 && errno == ERANGE)
            continue; // grown meanwhile
        if (got < 0)
            return false;
        list.truncate(static_cast<int>(got));
        for (const QByteArray& name : list.split('\0')) {
            if (!name.isEmpty())
                names.append(name);
        }
        return true;
    }
}

// The attribute's value; false where it cannot be read (gone: an empty value with
// ENODATA).
bool attributeValue(int fd, const QByteArray& name, QByteArray& value)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.constData(), nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<int>(size));
        const ssize_t got = size == 0 ? 0 : ::fgetxattr(fd, name.constData(), value.data(), static_cast<size_t>(size));
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return false;
        value.truncate(static_cast<int>(got));
        return true;
    }
}

// The new version's attributes made the old one's: those it lacks given, those the
// old one lacks (a folder's default access control list, inherited) removed.
bool carryAttributes(int from, int to, QString& notKept)
{
    QByteArrayList old;
    QByteArrayList made;
    if (!attributeNames(from, old) || !attributeNames(to, made))
        return false;
    for (const QByteArray& name : made) {
        if (!old.contains(name) && ::fremovexattr(to, name.constData()) != 0 && errno != ENODATA) {
            notKept = attributeName(name);
            return false;
        }
    }
    for (const QByteArray& name : old) {
        QByteArray value;
        if (!attributeValue(from, name, value)) {
            if (errno == ENODATA)
                continue;
            notKept = attributeName(name);
            return false;
        }
        // A file system's own label that the new file already has needs no right to set.
        QByteArray now;
        if (attributeValue(to, name, now) && now == value)
            continue;
        if (::fsetxattr(to, name.constData(), value.constData(), static_cast<size_t>(value.size()), 0) != 0) {
            notKept = attributeName(name);
            return false;
        }
    }
    return true;
}

} // namespace

UpdateFailure carryAccess(qintptr fromHandle, qintptr toHandle, QString& notKept)
{
    const int from = static_cast<int>(fromHandle);
    const int to = static_cast<int>(toHandle);
    struct stat old;
    struct stat made;
    if (::fstat(from, &old) != 0 || ::fstat(to, &made) != 0)
        return failureOfError(errno, UpdateFailure::Other);
    // Only root may give a file away, so the owner is the updater's otherwise; the
    // group goes back where root or a member of it updates, and a package that would
    // come out with another group (a folder's setgid group, the updater's own) is
    // refused rather than opened to that group.
    const bool root = ::geteuid() == 0;
    if ((root && made.st_uid != old.st_uid) || made.st_gid != old.st_gid) {
        if (::fchown(to, root ? old.st_uid : static_cast<uid_t>(-1), old.st_gid) != 0) {
            notKept = root && made.st_uid != old.st_uid ? QStringLiteral("the owner %1").arg(old.st_uid)
                                                        : groupName(old.st_gid);
            return UpdateFailure::AccessNotKept;
        }
    }
    if (!carryAttributes(from, to, notKept))
        return notKept.isEmpty() ? failureOfError(errno, UpdateFailure::Other) : UpdateFailure::AccessNotKept;
    // Last: the bits set the access control list's mask, and a change of owner would
    // have cleared the set-user-ID bit.
    if (::fchmod(to, old.st_mode & 07777) != 0)
        return failureOfError(errno, UpdateFailure::Other);
    return UpdateFailure::None;
}

} // namespace orlabrix::detail
