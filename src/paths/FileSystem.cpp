#include <orlabrix/PathUtils.h>

#include "paths/FolderCreation.h"
#include "paths/FolderWalk.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <exception>

namespace orlabrix {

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
        return detail::deleteFolder(QString::fromStdWString(path));
    } catch (const std::exception&) {
        return false;
    }
}

bool PathUtils::ClearFolder(const std::wstring& path)
{
    if (path.empty())
        return true;
    try {
        return detail::clearFolder(QString::fromStdWString(path));
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace orlabrix
