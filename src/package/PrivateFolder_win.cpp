#include "package/PrivateFolder.h"

#include <windows.h>

namespace orlabrix::detail {

UpdateFailure createPrivateFolder(const QString& path)
{
    // A new folder inherits the access rules of the one it is made in, which is the
    // package's own folder: no one reads it who could not read the package.
    if (CreateDirectoryW(reinterpret_cast<const wchar_t*>(path.utf16()), nullptr))
        return UpdateFailure::None;
    return failureOfWindowsError(GetLastError(), UpdateFailure::PackageMissing);
}

} // namespace orlabrix::detail
