#include "files/TemporaryFolder.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlabrix::detail {

namespace {

// The folder itself, never a link standing in its place.
int openFolder(const QByteArray& folder)
{
    return ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A umask can leave the owner of a folder made inside without read or search, so
// that the folder could be neither listed nor emptied: the owner takes them back
// first, as the folder is the operation's own.
int openFolderToEmpty(const QByteArray& folder)
{
    int fd = openFolder(folder);
    if (fd < 0 && errno == EACCES && ::fchmodat(AT_FDCWD, folder.constData(), S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0)
        fd = openFolder(folder);
    struct stat info;
    if (fd >= 0 && ::fstat(fd, &info) == 0 && (info.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(fd, (info.st_mode & 07777) | S_IRWXU);
    return fd;
}

} // namespace

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

QByteArray childPath(const QByteArray& folder, const QByteArray& name)
{
    return folder + '/' + name;
}

// The kind comes with each name where the file system gives it, which saves a look at
// every file.
bool listFolder(const QByteArray& folder, FolderContent& content)
{
    const int fd = openFolderToEmpty(folder);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info;
            isFolder = ::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        (isFolder ? content.folders : content.files).emplace_back(name);
    }
    ::closedir(dir);
    return true;
}

// By name within the folder opened once, rather than by a whole path each time; by
// path where no descriptor is left to open it.
void removeFiles(const QByteArray& folder, const std::vector<QByteArray>& names)
{
    const int fd = openFolder(folder);
    for (const QByteArray& name : names) {
        if (fd >= 0)
            ::unlinkat(fd, name.constData(), 0);
        else
            ::unlink(childPath(folder, name).constData());
    }
    if (fd >= 0)
        ::close(fd);
}

void removeEmptyFolder(const QByteArray& folder)
{
    ::rmdir(folder.constData());
}

} // namespace orlabrix::detail
