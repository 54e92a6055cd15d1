/*
 * Sorts an errno value into an UpdateFailure by a constant table handed to failureIn, together
 * with the caller's own answer for a missing path.
 */
#include "files/ErrorCause.h"

#include <cerrno>

namespace orlabrix::detail {

UpdateFailure failureOfError(int error, UpdateFailure missing)
{
    // EDQUOT is guarded because not every platform's errno.h defines it.
    constexpr ErrorMeaning meanings[] = {
        {ENOENT, UpdateFailure::None},
        {ENOTDIR, UpdateFailure::None},
        {EACCES, UpdateFailure::PermissionDenied},
        {EPERM, UpdateFailure::ReadOnly}, // the immutable attribute, for instance, which root meets too
        {EROFS, UpdateFailure::ReadOnly},
        {ETXTBSY, UpdateFailure::ReadOnly},
        {ENOSPC, UpdateFailure::DiskFull},
#ifdef EDQUOT
        {EDQUOT, UpdateFailure::DiskFull},
#endif
        {ENAMETOOLONG, UpdateFailure::PathTooLong},
        {EFBIG, UpdateFailure::FileSizeLimit},
    };
    // Negative values are answered before the cast, which would turn -1 into the largest unsigned
    // long.
    return error < 0 ? UpdateFailure::Other : failureIn(meanings, static_cast<unsigned long>(error), missing);
}

} // namespace orlabrix::detail
