#ifndef ORLABRIX_FILES_ERRORCAUSE_H
#define ORLABRIX_FILES_ERRORCAUSE_H

#include <orlabrix/KraZipUtils.h>

#include <cstddef>

namespace orlabrix::detail {

using UpdateFailure = KraZipUtils::UpdateFailure;

// What a system error number (errno, as the C runtime gives it on every platform)
// says about an operation on a file or folder; Other where it names none of the
// causes. missing is what "no such file" means for that operation.
UpdateFailure failureOfError(int error, UpdateFailure missing);

// The same for a Windows error code (GetLastError); Windows only.
UpdateFailure failureOfWindowsError(unsigned long error, UpdateFailure missing);

// A row of a platform's table of error codes: the code and the cause it names. None
// stands for "no such file", which means what the operation's missing says.
struct ErrorMeaning
{
    unsigned long error;
    UpdateFailure failure;
};

template <std::size_t rows>
UpdateFailure failureIn(const ErrorMeaning (&table)[rows], unsigned long error, UpdateFailure missing)
{
    for (const ErrorMeaning& meaning : table) {
        if (meaning.error == error)
            return meaning.failure == UpdateFailure::None ? missing : meaning.failure;
    }
    return UpdateFailure::Other;
}

} // namespace orlabrix::detail

#endif // ORLABRIX_FILES_ERRORCAUSE_H
