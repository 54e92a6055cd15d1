#include "files/ErrorCause.h"

#include <cerrno>

namespace orlabrix::detail {

UpdateFailure failureOfError(int error, UpdateFailure missing)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return missing;
    case EACCES:
        return UpdateFailure::PermissionDenied;
    case EPERM: // the immutable attribute, for instance, which root meets too
    case EROFS:
    case ETXTBSY:
        return UpdateFailure::ReadOnly;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return UpdateFailure::DiskFull;
    case ENAMETOOLONG:
        return UpdateFailure::PathTooLong;
    case EFBIG:
        return UpdateFailure::FileSizeLimit;
    default:
        return UpdateFailure::Other;
    }
}

} // namespace orlabrix::detail
