#include "package/FileReplacement.h"

#include "FileIdentity.h"

#include <QFile>
#include <QFileInfo>

#include <windows.h>

namespace orlabrix::detail {

struct LockedFile
{
    HANDLE handle = INVALID_HANDLE_VALUE;
    FileIdentity read; // the file as it was once locked
};

namespace {

// Windows locks bytes, and a locked byte cannot be read through another handle (the
// archive's own): the lock is on one byte far past any real end of file.
constexpr DWORD lockOffsetLow = 0xfffffff0u;
constexpr DWORD lockOffsetHigh = 0x7fffffffu;

const wchar_t* native(const QString& path)
{
    return reinterpret_cast<const wchar_t*>(path.utf16());
}

} // namespace

void LockedFileRelease::operator()(LockedFile* file) const
{
    // Closing the handle drops the lock.
    if (file->handle != INVALID_HANDLE_VALUE)
        CloseHandle(file->handle);
    delete file;
}

UpdateFailure problemWithFile(const QString& path, UpdateFailure missing, UpdateFailure notRegular)
{
    const DWORD attributes = GetFileAttributesW(native(path));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return failureOfWindowsError(GetLastError(), missing);
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? notRegular : UpdateFailure::None;
}

std::unique_ptr<LockedFile, LockedFileRelease> lockFile(const QString& target, UpdateReport& report)
{
    // Each round locks the file that stands at the path; when another replacement
    // put a new one there while this one waited, the next round locks that.
    for (int round = 0; round < 100; ++round) {
        std::unique_ptr<LockedFile, LockedFileRelease> locked(new LockedFile);
        // Shared for deletion, or the replacing move of the new version would fail.
        locked->handle = CreateFileW(native(target), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (locked->handle == INVALID_HANDLE_VALUE) {
            refuse(report, failureOfWindowsError(GetLastError(), UpdateFailure::PackageMissing), target);
            return nullptr;
        }
        OVERLAPPED at = {};
        at.Offset = lockOffsetLow;
        at.OffsetHigh = lockOffsetHigh;
        // Where the file system has no locks, the update goes on without: the state
        // check still holds against every writer.
        (void)LockFileEx(locked->handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at);
        const std::optional<FileIdentity> there = fileIdentity(target);
        const std::optional<FileIdentity> held = fileIdentityOfHandle(reinterpret_cast<qintptr>(locked->handle));
        if (!held) {
            refuse(report, UpdateFailure::NotARegularFile, target);
            return nullptr;
        }
        locked->read = *held;
        if (there && there->isSameFile(*held))
            return locked;
    }
    refuse(report, UpdateFailure::PackageChanged, target);
    return nullptr;
}

bool isUnchanged(const LockedFile& locked, const QString& target)
{
    const std::optional<FileIdentity> there = fileIdentity(target);
    return there && *there == locked.read;
}

QByteArray bytesOf(const LockedFile& locked, qint64 offset, int bytes)
{
    QByteArray read(bytes, '\0');
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset & 0xffffffff);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(locked.handle, read.data(), static_cast<DWORD>(bytes), &got, &at))
        got = 0;
    read.truncate(static_cast<int>(got));
    return read;
}

qint64 sizeOf(const LockedFile& locked)
{
    LARGE_INTEGER size;
    return GetFileSizeEx(locked.handle, &size) ? size.QuadPart : 0;
}

bool replaceFileDurably(const QString& temporary, const QString& target, LockedFile& locked,
                        UpdateReport& report, bool& keepTemporary)
{
    keepTemporary = false;
    const auto from = native(temporary);
    const auto to = native(target);
    const QFileDevice::Permissions permissions = QFile::permissions(target);
    const HANDLE file = CreateFileW(from, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return refuse(report, failureOfWindowsError(GetLastError(), UpdateFailure::Other), temporary);
    // Whichever failed first says why: the flush, else the close.
    const bool flushed = FlushFileBuffers(file) != 0;
    const DWORD flushError = flushed ? ERROR_SUCCESS : GetLastError();
    const bool closed = CloseHandle(file) != 0;
    if (!flushed || !closed)
        return refuse(report, failureOfWindowsError(flushed ? GetLastError() : flushError, UpdateFailure::Other),
                      temporary);
    // The last look; a change in the moment between it and the move is not seen.
    if (!isUnchanged(locked, target))
        return refuse(report, UpdateFailure::PackageChanged, target);
    // One replacing move, which returns only once it is on the disk. Where the file
    // system will not replace a file that is open (the lock's own handle), the lock
    // goes first, and the file is looked at once more: an update that takes the lock
    // in that moment reads the old package and then finds it replaced.
    constexpr DWORD moving = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (!MoveFileExW(from, to, moving)) {
        const DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
            return refuse(report, failureOfWindowsError(error, UpdateFailure::Other), QFileInfo(target).absolutePath());
        const bool same = isUnchanged(locked, target);
        CloseHandle(locked.handle);
        locked.handle = INVALID_HANDLE_VALUE;
        if (!same || !isUnchanged(locked, target))
            return refuse(report, UpdateFailure::PackageChanged, target);
        if (!MoveFileExW(from, to, moving))
            return refuse(report, failureOfWindowsError(GetLastError(), UpdateFailure::Other),
                          QFileInfo(target).absolutePath());
    }
    // Windows keeps only a read-only attribute, which would have refused the flush
    // above; the file is in place whatever this gives.
    QFile::setPermissions(target, permissions);
    return true;
}

} // namespace orlabrix::detail
