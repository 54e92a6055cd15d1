#include <orlabrix/PathUtils.h>

#include "paths/FolderCreation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileInfoList>
#include <QString>

#include <exception>

namespace orlabrix {

namespace {

// A link is removed as a link, whatever it points at, so that nothing outside the
// walked tree is ever touched. A link to a folder is a folder to Windows' removal
// calls, hence the second try.
bool removeLink(const QFileInfo& entry)
{
    const QString path = entry.filePath();
    return QFile::remove(path) || QDir().rmdir(path);
}

// Removes the entries of folder that are not hidden, stopping at the first that
// cannot be removed. The listing is taken once, before anything is removed.
bool clearEntries(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return true;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink()) {
            if (!removeLink(entry))
                return false;
            continue;
        }
        if (entry.isFile() && !QFile::remove(entry.filePath()))
            return false;
        if (entry.isDir() && !PathUtils::DeleteFolder(entry.filePath().toStdWString()))
            return false;
    }
    return true;
}

} // namespace

bool PathUtils::Exists(const std::wstring& path)
{
    if (path.empty())
        return false;
    return QFileInfo(QString::fromStdWString(path)).exists();
}

bool PathUtils::EnsureFolderExists(const std::wstring& path)
{
    if (path.empty())
        return false;
    const QString folder = QString::fromStdWString(path);
    try {
        detail::ensureFolder(folder);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool PathUtils::DeleteFile(const std::wstring& path)
{
    if (path.empty())
        return true;
    const QString file = QString::fromStdWString(path);
    if (!QFileInfo(file).exists())
        return true;
    try {
        QFile::remove(file);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool PathUtils::DeleteFolder(const std::wstring& path)
{
    if (path.empty())
        return true;
    try {
        const QString folder = QString::fromStdWString(path);
        // Like rm -r: a link given as the folder goes, what it points at stays.
        const QFileInfo info(folder);
        if (info.isSymLink())
            return removeLink(info);
        if (!clearEntries(folder))
            return false;
        // Hidden entries keep the folder in place; that is not a failure.
        QDir().rmdir(folder);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool PathUtils::ClearFolder(const std::wstring& path)
{
    if (path.empty())
        return true;
    try {
        return clearEntries(QString::fromStdWString(path));
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace orlabrix
