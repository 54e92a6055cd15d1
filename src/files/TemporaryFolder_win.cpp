#include "files/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orlabrix::detail {

// Names travel as UTF-8 of Qt's; the walk by Qt's means that follows this one takes
// whatever it leaves.
QByteArray nativePath(const QString& path)
{
    return path.toUtf8();
}

QByteArray childPath(const QByteArray& folder, const QByteArray& name)
{
    return folder + '/' + name;
}

bool listFolder(const QByteArray& folder, FolderContent& content)
{
    const QDir dir(QString::fromUtf8(folder));
    if (!dir.exists())
        return false;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        const bool isFolder = entry.isDir() && !entry.isSymLink();
        (isFolder ? content.folders : content.files).push_back(entry.fileName().toUtf8());
    }
    return true;
}

// A read-only file goes only once its flag is taken off.
void removeFiles(const QByteArray& folder, const std::vector<QByteArray>& names)
{
    for (const QByteArray& name : names) {
        const QString path = QString::fromUtf8(childPath(folder, name));
        if (!QFile::remove(path)) {
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
            QFile::remove(path);
        }
    }
}

void removeEmptyFolder(const QByteArray& folder)
{
    QDir().rmdir(QString::fromUtf8(folder));
}

} // namespace orlabrix::detail
