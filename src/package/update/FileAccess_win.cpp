#include "package/update/FileAccess.h"

#include <windows.h>

#include <aclapi.h>

namespace orlabrix::detail {

UpdateFailure carryAccess(qintptr from, qintptr to, QString& notKept)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD read = GetSecurityInfo(reinterpret_cast<HANDLE>(from), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                       nullptr, nullptr, nullptr, nullptr, &descriptor);
    // A file system without access rules (FAT) has none to carry.
    if (read == ERROR_NOT_SUPPORTED || read == ERROR_INVALID_FUNCTION)
        return UpdateFailure::None;
    if (read != ERROR_SUCCESS)
        return failureOfWindowsError(read, UpdateFailure::Other);
    // The rules as they stand, with their protection from the folder's and the ones
    // inherited from it (the new version lies in the same folder). SetSecurityInfo
    // would work out the inherited ones anew; under wine it leaves the rules of a new
    // file.
    const bool written = SetKernelObjectSecurity(reinterpret_cast<HANDLE>(to), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    if (!written) {
        notKept = QStringLiteral("the access rules");
        return UpdateFailure::AccessNotKept;
    }
    return UpdateFailure::None;
}

} // namespace orlabrix::detail
