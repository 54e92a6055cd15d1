/*
 * Learns whether others hold a file by trying the access in question and reading the system's
 * error. The lookups by path open a handle of their own, with full sharing so as not to get in
 * others' way, and close it before returning. The byte check by path passes its handle to the
 * overload that tries the lock.
 */
#include "files/FileInUse.h"

#include <QDir>

#include <string>

#include <windows.h>

namespace orlabrix::detail {

namespace {

constexpr DWORD fullSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE openShared(const QString& path, DWORD access)
{
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    return CreateFileW(native.c_str(), access, fullSharing, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                       nullptr);
}

} // namespace

bool isHeldError(unsigned long error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

bool bytesLockedByAnother(qintptr handle, qint64 size)
{
    if (size <= 0)
        return false;
    // A shared lock of them all is refused while anyone else holds an exclusive one
    // on any of them; it bars no reader while it lasts.
    const auto file = reinterpret_cast<HANDLE>(handle);
    // The length goes in as two halves: 5 GiB becomes low 1073741824 and high 1.
    const auto low = static_cast<DWORD>(static_cast<quint64>(size) & 0xffffffffu);
    const auto high = static_cast<DWORD>(static_cast<quint64>(size) >> 32);
    // The zeroed offset starts the range at the first byte; the unlock below must name exactly the
    // same range.
    OVERLAPPED at = {};
    if (LockFileEx(file, LOCKFILE_FAIL_IMMEDIATELY, 0, low, high, &at)) {
        OVERLAPPED from = {};
        UnlockFileEx(file, 0, low, high, &from);
        return false;
    }
    return GetLastError() == ERROR_LOCK_VIOLATION;
}

bool heldFromOpening(const QString& path)
{
    const HANDLE file = openShared(path, GENERIC_READ);
    if (file == INVALID_HANDLE_VALUE)
        return isHeldError(GetLastError());
    CloseHandle(file);
    return false;
}

bool bytesLockedByAnother(const QString& path)
{
    const HANDLE file = openShared(path, GENERIC_READ);
    // A file that cannot be opened counts as not locked here; heldFromOpening covers that case.
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    const bool locked =
        GetFileSizeEx(file, &size) && bytesLockedByAnother(reinterpret_cast<qintptr>(file), size.QuadPart);
    CloseHandle(file);
    return locked;
}

unsigned long deletionRefusal(const QString& path)
{
    const HANDLE file = openShared(path, DELETE);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    // DELETE access alone removes nothing, so closing leaves the file in place.
    CloseHandle(file);
    return ERROR_SUCCESS;
}

} // namespace orlabrix::detail
