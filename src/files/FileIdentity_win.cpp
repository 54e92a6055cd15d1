/*
 * Reads file identities from open Windows handles. The lookup by path opens a handle of its own
 * without following a link, the lookup by handle takes the caller's, and both end in identityOf,
 * which refuses folders and links. The comparison of two paths goes another way: it opens them
 * with links followed and compares volume and file number alone, so folders count too.
 */
#include "files/FileIdentity.h"

#include <QDir>
#include <QString>

#include <windows.h>

#include <utility>

namespace orlabrix::detail {

namespace {

std::optional<FileIdentity> identityOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information;
    FILE_BASIC_INFO basic;
    // Two queries are needed: the first gives volume, file number, size and attributes, the second
    // the change time, which the first lacks.
    const bool known = GetFileInformationByHandle(file, &information) != 0
                       && GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) != 0;
    if (!known || (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return std::nullopt;
    FileIdentity identity;
    identity.device = information.dwVolumeSerialNumber;
    // Widened before the shift, since a 32-bit value cannot be shifted by 32: high 1 and low 5
    // give 4294967301.
    identity.file = (static_cast<quint64>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    identity.size =
        static_cast<qint64>((static_cast<quint64>(information.nFileSizeHigh) << 32) | information.nFileSizeLow);
    // Ticks of 100 ns, kept unscaled; equality needs just the same unit on both sides.
    identity.modified = basic.LastWriteTime.QuadPart;
    identity.changed = basic.ChangeTime.QuadPart;
    return identity;
}

// The volume and the file's number on it, links followed.
std::optional<std::pair<DWORD, ULONGLONG>> linkedIdentity(const QString& path)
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

std::optional<FileIdentity> fileIdentity(const QString& path)
{
    // Opening for no access at all still gives the file's information and bars no
    // one; a link is opened as itself and then refused as one.
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const std::optional<FileIdentity> identity = identityOf(file);
    CloseHandle(file);
    return identity;
}

std::optional<FileIdentity> fileIdentityOfHandle(qintptr handle)
{
    // The handle stays the caller's and is left open.
    return identityOf(reinterpret_cast<HANDLE>(handle));
}

bool isSameFile(const QString& one, const QString& other)
{
    const auto first = linkedIdentity(one);
    // Two empty optionals compare equal, so without the test of first, two paths that cannot be
    // opened would pass as the same file.
    return first && first == linkedIdentity(other);
}

} // namespace orlabrix::detail
