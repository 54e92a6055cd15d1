#include <orlabrix/CipherUtils.h>
#include <orlabrix/PathUtils.h>

#include "paths/FolderCreation.h"

#include <QFile>
#include <QString>
#include <QUuid>

#include <utility>

namespace orlabrix {

namespace {

QString qt(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

QString normalisedExtension(const QString& extension)
{
    if (extension.startsWith(QLatin1Char('.')))
        return extension;
    return QLatin1Char('.') + extension;
}

// Appends the extension unless the path already ends with it (case-sensitive).
QString withExtension(const QString& path, const QString& extension)
{
    const QString suffix = normalisedExtension(extension);
    if (path.endsWith(suffix))
        return path;
    return path + suffix;
}

} // namespace

// An unknown cache folder gives no path at all: the path would otherwise start at the
// root of the file system, and a stale file would be removed there.
std::wstring PathUtils::GetComponentDownloadFilePath(std::wstring firstFolder, std::wstring secondFolder,
                                                     std::wstring fileName, std::wstring extension)
{
    const std::wstring cache = GetComponentCacheFolderPath();
    if (cache.empty())
        return {};
    const QString folder = qt(cache) + QLatin1Char('/') + qt(firstFolder) + QLatin1Char('/') + qt(secondFolder);
    detail::ensureFolder(folder);
    const QString path = withExtension(folder + QLatin1Char('/') + qt(fileName), qt(extension));
    // QFile::remove leaves a folder standing at the path alone.
    if (QFile::exists(path))
        QFile::remove(path);
    return path.toStdWString();
}

std::wstring PathUtils::GetComponentXmlDownloadFilePath(std::wstring firstFolder, std::wstring secondFolder,
                                                        std::wstring fileName, std::wstring extension)
{
    return GetComponentDownloadFilePath(std::move(firstFolder), std::move(secondFolder), std::move(fileName),
                                        std::move(extension));
}

std::wstring PathUtils::GetThumbnailDownloadFilePath(std::wstring thumbnailKey, std::wstring extension)
{
    const std::wstring cache = GetThumbnailCacheFolderPath();
    if (cache.empty())
        return {};
    const QString path = qt(cache) + QLatin1Char('/') + qt(CipherUtils::ToMd5(std::move(thumbnailKey)))
                         + normalisedExtension(qt(extension));
    return path.toStdWString();
}

std::wstring PathUtils::GetProjectComponentEditingFolderPath(const std::wstring& project, const std::wstring& component,
                                                             const int& number)
{
    if (project.empty() || component.empty())
        return {};
    const std::wstring editing = GetComponentEditingFolderPath();
    if (editing.empty())
        return {};
    const QString path = qt(editing) + QLatin1Char('/') + qt(project) + QLatin1Char('/') + qt(component)
                         + QLatin1Char('/') + QString::number(number);
    return path.toStdWString();
}

std::wstring PathUtils::GetProjectComponentEditingComponentFilePath(const std::wstring& project,
                                                                    const std::wstring& component, const int& number,
                                                                    const std::wstring& fileName,
                                                                    const std::wstring& extension)
{
    const std::wstring projectFolder = GetProjectComponentEditingFolderPath(project, component, number);
    if (projectFolder.empty())
        return {};
    const QString folder = qt(projectFolder) + QLatin1Char('/') + QUuid::createUuid().toString();
    detail::ensureFolder(folder);
    return withExtension(folder + QLatin1Char('/') + qt(fileName), qt(extension)).toStdWString();
}

std::wstring PathUtils::GetProjectComponentEditingLegendThumbnailFilePath(const std::wstring& project,
                                                                          const std::wstring& component,
                                                                          const int& number,
                                                                          const std::wstring& fileName,
                                                                          const std::wstring& extension)
{
    const std::wstring projectFolder = GetProjectComponentEditingFolderPath(project, component, number);
    if (projectFolder.empty())
        return {};
    const QString path = qt(projectFolder) + QLatin1Char('/') + qt(fileName) + normalisedExtension(qt(extension));
    return path.toStdWString();
}

} // namespace orlabrix
