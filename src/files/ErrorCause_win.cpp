#include "files/ErrorCause.h"

#include <windows.h>

namespace orlabrix::detail {

UpdateFailure failureOfWindowsError(unsigned long error, UpdateFailure missing)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return missing;
    case ERROR_ACCESS_DENIED:
        return UpdateFailure::PermissionDenied;
    case ERROR_WRITE_PROTECT:
        return UpdateFailure::ReadOnly;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return UpdateFailure::DiskFull;
    case ERROR_FILENAME_EXCED_RANGE:
        return UpdateFailure::PathTooLong;
    default:
        return UpdateFailure::Other;
    }
}

} // namespace orlabrix::detail
