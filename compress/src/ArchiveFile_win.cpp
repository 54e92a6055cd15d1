#include "ArchiveFile.h"

#include <QString>

#include <windows.h>

namespace orlabrix::detail {

qintptr openForReading(const QString& path)
{
    // Shared as the C library's fopen shares it; not inherited by child processes.
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    return file == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<qintptr>(file);
}

std::int64_t readAt(qintptr handle, std::uint64_t offset, void* data, std::size_t length)
{
    std::size_t got = 0;
    while (got < length) {
        OVERLAPPED at = {};
        const std::uint64_t from = offset + got;
        at.Offset = static_cast<DWORD>(from & 0xffffffffu);
        at.OffsetHigh = static_cast<DWORD>(from >> 32);
        const std::size_t left = length - got;
        const DWORD piece = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD read = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(handle), static_cast<char*>(data) + got, piece, &read, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            return -1;
        }
        if (read == 0)
            break;
        got += read;
    }
    return static_cast<std::int64_t>(got);
}

void closeFile(qintptr handle)
{
    if (handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handle));
}

} // namespace orlabrix::detail
