#include <orlabrix/PathUtils.h>

#include "frame/CacheGuard.h"
#include "paths/FolderCreation.h"
#include "paths/StandardLocation.h"

#include <QString>

#include <exception>

namespace orlabrix {

namespace {

std::wstring baseLocation(std::wstring& slot, QStandardPaths::StandardLocation location)
{
    std::wstring value = detail::cachedValue(slot);
    if (!value.empty())
        return value;
    detail::storeCachedValue(slot, detail::writableLocation(location).toStdWString(), value);
    return value;
}

// The path is stored before the folder is made, so a folder that cannot be made is
// not tried again: later calls return the stored path without looking at the disk.
std::wstring cacheFolder(std::wstring& slot, std::wstring (*base)(), const wchar_t* suffix)
{
    std::wstring value = detail::cachedValue(slot);
    if (!value.empty())
        return value;
    const std::wstring root = base();
    if (root.empty())
        return {};
    if (detail::storeCachedValue(slot, root + suffix, value)) {
        try {
            detail::ensureFolder(QString::fromStdWString(value));
        } catch (const std::exception&) {
            // Not reported: the caller meets the missing folder when it writes there.
        }
    }
    return value;
}

} // namespace

std::wstring PathUtils::GetAppDataLocalFolderPath()
{
    return baseLocation(s_appDataLocalFolderPath, QStandardPaths::GenericConfigLocation);
}

std::wstring PathUtils::GetAppDataLocalAppFolderPath()
{
    return baseLocation(s_appDataLocalAppFolderPath, QStandardPaths::AppLocalDataLocation);
}

std::wstring PathUtils::GetComponentCacheFolderPath()
{
    return cacheFolder(s_componentCacheFolderPath, &PathUtils::GetAppDataLocalFolderPath, L"/Mirava/Brix/Components");
}

std::wstring PathUtils::GetThumbnailCacheFolderPath()
{
    return cacheFolder(s_thumbnailCacheFolderPath, &PathUtils::GetAppDataLocalFolderPath, L"/Mirava/Brix/Thumbnails");
}

std::wstring PathUtils::GetComponentEditingFolderPath()
{
    return cacheFolder(s_componentEditingFolderPath, &PathUtils::GetAppDataLocalFolderPath,
                       L"/Mirava/Brix/EditingComponent");
}

} // namespace orlabrix
