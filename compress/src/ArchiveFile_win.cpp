#include "ArchiveFile.h"

#include <QString>

#include <windows.h>

namespace orlabrix::detail {

qintptr openForReading(const QString& path)
{
    // Shared as the C library's fopen shares it; not inherited by child processes.
    const HANDLE file =
        CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<qintptr>(file);
}

void closeFile(qintptr handle)
{
    if (handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handle));
}

} // namespace orlabrix::detail
