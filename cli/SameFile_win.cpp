#include "SameFile.h"

#include <QDir>

#include <windows.h>

#include <optional>
#include <utility>

namespace orlabrix::cli {

namespace {

// The volume and the file's number on it, links followed.
std::optional<std::pair<DWORD, ULONGLONG>> identity(const QString& path)
{
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    // FILE_FLAG_BACKUP_SEMANTICS also opens a folder.
    const HANDLE file = CreateFileW(native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known)
        return std::nullopt;
    return std::make_pair(information.dwVolumeSerialNumber,
                          (ULONGLONG(information.nFileIndexHigh) << 32) | information.nFileIndexLow);
}

} // namespace

bool isSameFile(const QString& one, const QString& other)
{
    const auto first = identity(one);
    return first && first == identity(other);
}

} // namespace orlabrix::cli
