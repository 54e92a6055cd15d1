#include "package/WriteFailure.h"

#include <windows.h>

namespace orlabrix::detail {

UpdateFailure writeFailureIn(const QString& folder, qint64 needed)
{
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(reinterpret_cast<const wchar_t*>(folder.utf16()), &available, nullptr, nullptr))
        return UpdateFailure::Other;
    return available.QuadPart < static_cast<ULONGLONG>(needed) ? UpdateFailure::DiskFull : UpdateFailure::Other;
}

} // namespace orlabrix::detail
