#include <orlabrix/HardwareUtils.h>
#include <orlabrix/PathUtils.h>

// Empty from load until their getters first find a value.
namespace orlabrix {

std::wstring PathUtils::s_appDataLocalFolderPath;
std::wstring PathUtils::s_appDataLocalAppFolderPath;
std::wstring PathUtils::s_componentCacheFolderPath;
std::wstring PathUtils::s_thumbnailCacheFolderPath;
std::wstring PathUtils::s_componentEditingFolderPath;

std::wstring HardwareUtils::s_deviceId;
std::wstring HardwareUtils::s_operationSystem;
std::wstring HardwareUtils::s_resolution;

} // namespace orlabrix
