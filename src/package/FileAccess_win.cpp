#include "package/FileAccess.h"

#include <windows.h>

#include <aclapi.h>

namespace orlabrix::detail {

UpdateFailure carryAccess(qintptr from, qintptr to, QString& notKept)
{
    PACL rules = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD read = GetSecurityInfo(reinterpret_cast<HANDLE>(from), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                       nullptr, nullptr, &rules, nullptr, &descriptor);
    // A file system without access rules (FAT) has none to carry.
    if (read == ERROR_NOT_SUPPORTED || read == ERROR_INVALID_FUNCTION)
        return UpdateFailure::None;
    if (read != ERROR_SUCCESS)
        return failureOfWindowsError(read, UpdateFailure::Other);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    const bool isProtected =
        GetSecurityDescriptorControl(descriptor, &control, &revision) && (control & SE_DACL_PROTECTED);
    // Rules inherited from the folder are inherited again, the file's own copied.
    const SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION
                                      | (isProtected ? PROTECTED_DACL_SECURITY_INFORMATION
                                                     : UNPROTECTED_DACL_SECURITY_INFORMATION);
    const DWORD written =
        SetSecurityInfo(reinterpret_cast<HANDLE>(to), SE_FILE_OBJECT, what, nullptr, nullptr, rules, nullptr);
    LocalFree(descriptor);
    if (written != ERROR_SUCCESS) {
        notKept = QStringLiteral("the access rules");
        return UpdateFailure::AccessNotKept;
    }
    return UpdateFailure::None;
}

} // namespace orlabrix::detail
