#include "paths/FolderWalk.h"

#include "frame/QtPort.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Below the path it is given, the walk works on folder descriptors and the names as
// the file system stores them: a name need not be UTF-8 (Qt's listing would decode it
// into text and lose it), and no path is looked up again between the check and the
// removal, so a folder swapped for a link meanwhile is not followed.

namespace orlabrix::detail {

namespace {

enum class Kind
{
    File,
    Folder,
    Link
};

struct Entry
{
    std::string name;
    Kind kind;
};

// The system reads a path up to its first NUL, and would take a shorter path for it.
// Qt's file classes refuse such a path as naming nothing, and so does the walk.
bool encode(const QString& path, QByteArray& native)
{
    native = QFile::encodeName(path);
    return !native.contains('\0');
}

// Without "/" and "/." at its end: "link/" and "link/." make the system follow the link.
QByteArray withoutTrailingSeparators(QByteArray path)
{
    for (;;) {
        const QtSize size = path.size();
        if (size > 1 && path.endsWith('/'))
            path.chop(1);
        else if (size > 1 && path.endsWith("/."))
            path.chop(size == 2 ? 1 : 2);
        else
            return path;
    }
}

// What Qt lists with QDir::Dirs | QDir::Files: files, folders, and links to something
// that exists. Hidden entries (a name starting with "."), sockets, pipes, devices and
// dangling links are left out, and so left in place.
bool kindOf(int folder, const char* name, unsigned char type, Kind& kind)
{
    struct stat status;
    if (type == DT_UNKNOWN) {
        if (fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        if (S_ISREG(status.st_mode))
            type = DT_REG;
        else if (S_ISDIR(status.st_mode))
            type = DT_DIR;
        else if (S_ISLNK(status.st_mode))
            type = DT_LNK;
    }
    switch (type) {
    case DT_REG:
        kind = Kind::File;
        return true;
    case DT_DIR:
        kind = Kind::Folder;
        return true;
    case DT_LNK:
        kind = Kind::Link;
        return fstatat(folder, name, &status, 0) == 0;
    default:
        return false;
    }
}

// O_NONBLOCK: a pipe at the path must not hold the walk up.
constexpr int openFlags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC;

// An open folder; closing it closes the descriptor it was made from.
class OpenFolder
{
public:
    explicit OpenFolder(int descriptor)
        : m_stream(descriptor < 0 ? nullptr : fdopendir(descriptor)), m_error(m_stream ? 0 : errno)
    {
        if (descriptor >= 0 && !m_stream)
            close(descriptor);
    }
    ~OpenFolder()
    {
        if (m_stream)
            closedir(m_stream);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    bool isOpen() const { return m_stream != nullptr; }
    int descriptor() const { return dirfd(m_stream); }

    // Why the folder did not open: true when there is nothing to walk, because
    // nothing is there or it is not a folder (O_NOFOLLOW refuses a link). Any other
    // reason (no permission to read it, no descriptor left) leaves a folder whose
    // content is not known.
    bool isMissing() const { return m_error == ENOENT || m_error == ENOTDIR || m_error == ELOOP; }

    // The entries to remove, in the order the file system lists them; false when the
    // listing broke off, which leaves the folder's content not known.
    bool list(std::vector<Entry>& entries)
    {
        for (;;) {
            errno = 0;
            const dirent* entry = readdir(m_stream);
            if (!entry)
                return errno == 0;
            Kind kind;
            if (entry->d_name[0] != '.' && kindOf(descriptor(), entry->d_name, entry->d_type, kind))
                entries.push_back({entry->d_name, kind});
        }
    }

private:
    DIR* m_stream;
    int m_error;
};

bool deleteFolderAt(int parent, const char* name);

bool clearOpen(OpenFolder& folder)
{
    std::vector<Entry> entries;
    if (!folder.list(entries))
        return false;
    for (const Entry& entry : entries) {
        if (entry.kind == Kind::Folder) {
            if (!deleteFolderAt(folder.descriptor(), entry.name.c_str()))
                return false;
        } else if (unlinkat(folder.descriptor(), entry.name.c_str(), 0) != 0) {
            return false;
        }
    }
    return true;
}

// What is a link by now is not opened, and its removal as a folder fails.
bool deleteFolderAt(int parent, const char* name)
{
    OpenFolder folder(openat(parent, name, openFlags | O_NOFOLLOW));
    if (!folder.isOpen()) {
        // A folder that cannot be read is not taken for empty: it fails the walk
        // unless it goes as it is.
        return folder.isMissing() || unlinkat(parent, name, AT_REMOVEDIR) == 0;
    }
    if (!clearOpen(folder))
        return false;
    // Hidden entries keep the folder in place; that is not a failure.
    unlinkat(parent, name, AT_REMOVEDIR);
    return true;
}

} // namespace

bool deleteFolder(const QString& path)
{
    QByteArray native;
    if (!encode(path, native))
        return true;
    native = withoutTrailingSeparators(native);
    // "link/.." is the folder above the link's target, not the folder above the link:
    // like rm, refuse a path that ends in "..".
    if (native == ".." || native.endsWith("/.."))
        return false;
    struct stat status;
    if (lstat(native.constData(), &status) != 0)
        return true;
    // Like rm -r: a link given as the folder goes, what it points at stays.
    if (S_ISLNK(status.st_mode))
        return unlink(native.constData()) == 0;
    return deleteFolderAt(AT_FDCWD, native.constData());
}

bool clearFolder(const QString& path)
{
    QByteArray native;
    if (!encode(path, native))
        return true;
    OpenFolder folder(open(native.constData(), openFlags));
    if (!folder.isOpen())
        return folder.isMissing();
    return clearOpen(folder);
}

} // namespace orlabrix::detail
