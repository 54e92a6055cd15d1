#include "package/FileReplacement.h"

#include <QFile>

#include <windows.h>

namespace orlabrix::detail {

bool replaceFileDurably(const QString& temporary, const QString& target)
{
    const auto from = reinterpret_cast<const wchar_t*>(temporary.utf16());
    const auto to = reinterpret_cast<const wchar_t*>(target.utf16());
    const QFileDevice::Permissions permissions = QFile::permissions(target);
    const HANDLE file = CreateFileW(from, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool flushed = FlushFileBuffers(file) != 0;
    if (!CloseHandle(file) || !flushed)
        return false;
    // One replacing move, which returns only once it is on the disk.
    if (!MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return false;
    // Windows keeps only a read-only attribute, which would have refused the flush
    // above; the file is in place whatever this gives.
    QFile::setPermissions(target, permissions);
    return true;
}

} // namespace orlabrix::detail
