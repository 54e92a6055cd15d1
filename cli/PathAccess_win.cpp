#include "PathAccess.h"

#include <QDir>

#include <windows.h>

namespace orlabrix::cli {

bool isAccessDenied(const QString& path)
{
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    return GetFileAttributesW(native.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_ACCESS_DENIED;
}

} // namespace orlabrix::cli
