#include "package/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <utility>

namespace orlabrix::detail {

namespace {

// Qt's recursive removal keeps a folder open for every level it descends into, so a
// process short of file descriptors leaves the deeper levels. This one reads each
// folder whole before it descends: one folder open at a time. A link is removed,
// never followed.
void removeOneFolderAtATime(const QString& path)
{
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink()) {
            removeOneFolderAtATime(entry.filePath());
        } else if (!QFile::remove(entry.filePath())) {
            QFile::setPermissions(entry.filePath(), entry.permissions() | QFileDevice::WriteOwner);
            QFile::remove(entry.filePath());
        }
    }
    QDir().rmdir(path);
}

} // namespace

TemporaryFolder::TemporaryFolder(QString path) : m_path(std::move(path)) {}

TemporaryFolder::~TemporaryFolder()
{
    remove();
}

TemporaryFolder::TemporaryFolder(TemporaryFolder&& other) noexcept : m_path(std::exchange(other.m_path, QString()))
{
}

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
        if (!QDir(path).removeRecursively() && QFileInfo::exists(path))
            removeOneFolderAtATime(path);
    } catch (const std::exception&) {
        // The folder stays; nothing more can be done about it here.
    }
}

} // namespace orlabrix::detail
