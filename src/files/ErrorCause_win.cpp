/*
 * Turns a Windows error code into an update failure by a search of a constant table through
 * failureIn; a code without a row becomes Other.
 */
#include "files/ErrorCause.h"

#include <windows.h>

namespace orlabrix::detail {

UpdateFailure failureOfWindowsError(unsigned long error, UpdateFailure missing)
{
    // The two None rows yield the caller's missing, not None.
    constexpr ErrorMeaning meanings[] = {
        {ERROR_FILE_NOT_FOUND, UpdateFailure::None},
        {ERROR_PATH_NOT_FOUND, UpdateFailure::None},
        {ERROR_ACCESS_DENIED, UpdateFailure::PermissionDenied},
        {ERROR_WRITE_PROTECT, UpdateFailure::ReadOnly},
        {ERROR_DISK_FULL, UpdateFailure::DiskFull},
        {ERROR_HANDLE_DISK_FULL, UpdateFailure::DiskFull},
        {ERROR_FILENAME_EXCED_RANGE, UpdateFailure::PathTooLong},
    };
    return failureIn(meanings, error, missing);
}

} // namespace orlabrix::detail
