#ifndef ORLABRIX_TESTS_PATHUTILSTESTACCESS_H
#define ORLABRIX_TESTS_PATHUTILSTESTACCESS_H

#include <orlabrix/PathUtils.h>

namespace orlabrix {

// The private folder getters of PathUtils, for tests only (PathUtils befriends this).
struct PathUtilsTestAccess
{
    static std::wstring appDataLocalFolder() { return PathUtils::GetAppDataLocalFolderPath(); }
    static std::wstring componentCacheFolder() { return PathUtils::GetComponentCacheFolderPath(); }
    static std::wstring thumbnailCacheFolder() { return PathUtils::GetThumbnailCacheFolderPath(); }
    static std::wstring componentEditingFolder() { return PathUtils::GetComponentEditingFolderPath(); }
};

} // namespace orlabrix

#endif // ORLABRIX_TESTS_PATHUTILSTESTACCESS_H
