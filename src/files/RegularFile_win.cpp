#include "files/RegularFile.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace orlabrix::detail {

namespace {

// The name as the system takes it, beyond MAX_PATH too (as Qt names its files).
std::wstring systemName(const QString& path)
{
    QString name = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (name.size() >= MAX_PATH && !name.startsWith(QLatin1String("\\\\?\\"))) {
        name = name.startsWith(QLatin1String("\\\\")) ? QLatin1String("\\\\?\\UNC\\") + name.mid(2)
                                                      : QLatin1String("\\\\?\\") + name;
    }
    return name.toStdWString();
}

OpenFailure failureOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return OpenFailure::Missing;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return OpenFailure::PermissionDenied;
    default:
        return OpenFailure::Other;
    }
}

bool isRegular(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information;
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information)
           && !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

bool openRegularSystemFile(QFile& file, OpenFailure& why)
{
    // Pipes and devices have names of their own (\\.\pipe\..., NUL, COM1) that are no
    // regular files; opening a pipe would connect to it, so they are refused first.
    const QFileInfo first(file.fileName());
    if (!first.isFile()) {
        why = first.exists() ? OpenFailure::NotRegular : OpenFailure::Missing;
        return false;
    }
    // Opened here, not by QFile, to learn the system's reason for a refusal; shared as
    // QFile shares its files.
    const HANDLE handle =
        CreateFileW(systemName(file.fileName()).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        why = failureOf(GetLastError());
        return false;
    }
    // The name may have been given to something else since the first look.
    if (!isRegular(handle)) {
        CloseHandle(handle);
        why = OpenFailure::NotRegular;
        return false;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        why = OpenFailure::Other;
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        _close(fd);
        why = OpenFailure::Other;
        return false;
    }
    return true;
}

} // namespace orlabrix::detail
