#include "files/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <vector>
#include <utility>

namespace orlabrix::detail {

namespace {

bool isFolder(const QFileInfo& entry)
{
    return entry.isDir() && !entry.isSymLink();
}

void removeFile(const QFileInfo& entry)
{
    if (!QFile::remove(entry.filePath())) {
        QFile::setPermissions(entry.filePath(), entry.permissions() | QFileDevice::WriteOwner);
        QFile::remove(entry.filePath());
    }
}

QFileInfoList listed(const QString& folder)
{
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::NoSort);
}

// What the walk below left, by Qt's means. Qt's recursive removal keeps a folder open
// for every level it descends into, so a process short of file descriptors leaves the
// deeper levels. This one reads each folder whole before it descends: one folder open
// at a time. A link is removed, never followed.
void removeOneFolderAtATime(const QString& path)
{
    for (const QFileInfo& entry : listed(path)) {
        if (isFolder(entry))
            removeOneFolderAtATime(entry.filePath());
        else
            removeFile(entry);
    }
    QDir().rmdir(path);
}

// The walk by the names the file system gives: each folder read once, its files
// removed by name within it, a link as a link; a name that is no valid text goes too.
// Folders go once emptied, the deepest first.
void removeTree(const QString& path)
{
    std::vector<QByteArray> toRead{nativePath(path)};
    std::vector<QByteArray> read;
    while (!toRead.empty()) {
        const QByteArray folder = std::move(toRead.back());
        toRead.pop_back();
        FolderContent content;
        listFolder(folder, content);
        removeFiles(folder, content.files);
        for (const QByteArray& name : content.folders)
            toRead.push_back(childPath(folder, name));
        read.push_back(folder);
    }
    for (auto folder = read.rbegin(); folder != read.rend(); ++folder)
        removeEmptyFolder(*folder);
}

} // namespace

TemporaryFolder::TemporaryFolder(QString path) : m_path(std::move(path)) {}

TemporaryFolder::~TemporaryFolder()
{
    remove();
}

TemporaryFolder::TemporaryFolder(TemporaryFolder&& other) noexcept : m_path(std::exchange(other.m_path, QString())) {}

TemporaryFolder& TemporaryFolder::operator=(TemporaryFolder&& other) noexcept
{
    if (this != &other) {
        remove();
        m_path = std::exchange(other.m_path, QString());
    }
    return *this;
}

void TemporaryFolder::remove() noexcept
{
    if (m_path.isEmpty())
        return;
    const QString path = std::exchange(m_path, QString());
    try {
        // A link put in the folder's place goes as a link; what it names stays.
        if (QFileInfo(path).isSymLink()) {
            QFile::remove(path);
            return;
        }
        removeTree(path);
        if (QFileInfo::exists(path))
            removeOneFolderAtATime(path);
    } catch (const std::exception&) {
        // The folder stays; nothing more can be done about it here.
    }
}

} // namespace orlabrix::detail
