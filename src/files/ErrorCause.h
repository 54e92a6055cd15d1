#ifndef ORLABRIX_FILES_ERRORCAUSE_H
#define ORLABRIX_FILES_ERRORCAUSE_H

#include <orlabrix/KraZipUtils.h>

namespace orlabrix::detail {

using UpdateFailure = KraZipUtils::UpdateFailure;

// What a system error number (errno, as the C runtime gives it on every platform)
// says about an operation on a file or folder; Other where it names none of the
// causes. missing is what "no such file" means for that operation.
UpdateFailure failureOfError(int error, UpdateFailure missing);

// The same for a Windows error code (GetLastError); Windows only.
UpdateFailure failureOfWindowsError(unsigned long error, UpdateFailure missing);

} // namespace orlabrix::detail

#endif // ORLABRIX_FILES_ERRORCAUSE_H
