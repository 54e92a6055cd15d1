#include "package/update/FileReplacement.h"

#include "package/update/FileAccess.h"
#include "files/FileInUse.h"

#include "files/FileIdentity.h"
#include "files/FileRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstring>
#include <vector>

#include <windows.h>

namespace orlabrix::detail {

struct LockedFile
{
    HANDLE handle = INVALID_HANDLE_VALUE; // closed while the lock is waited for
    FileIdentity read;                    // the file as it was once locked
    bool waited = false;                  // a try found the lock held
    bool gaveWay = false;                 // a lock won after waiting was let go once
    QString path;
    QString folder;

    // The new version, while this object holds it: every step after its creation
    // goes through this handle, never through its name.
    HANDLE temporary = INVALID_HANDLE_VALUE;

    ~LockedFile();
};

namespace {

// Windows locks bytes, and a locked byte cannot be read through another handle (the
// archive's own): the lock is on one byte far past any real end of file.
constexpr DWORD lockOffsetLow = 0xfffffff0u;
constexpr DWORD lockOffsetHigh = 0x7fffffffu;

// How often the move over a file that another handle holds is tried, and the pause
// between tries: longer than a waiting update's look at the lock, short beside the
// update's own work.
constexpr int moveTries = 5;
constexpr DWORD movePauseMilliseconds = 10;

// A lock won after waiting may have been let go by an update that is moving its new
// version into place, a move that this update's open handle would refuse: the first
// such lock is let go again for longer than that update's tries.
constexpr DWORD giveWayMilliseconds = (moveTries + 1) * movePauseMilliseconds;

const wchar_t* native(const QString& path)
{
    return reinterpret_cast<const wchar_t*>(path.utf16());
}

// Shared for deletion, or the replacing move of the new version would fail.
HANDLE openToRead(const QString& path)
{
    return CreateFileW(native(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

void closeHandle(HANDLE& handle)
{
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
}

// Gives the open file its name in the folder, by its handle: the file moved is the
// one written, whatever stands at its temporary name by then.
bool renameByHandle(HANDLE file, const QString& target, bool replace)
{
    const QString path = QDir::toNativeSeparators(target);
    const std::size_t nameBytes = static_cast<std::size_t>(path.size()) * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(info->FileName, path.utf16(), nameBytes);
    return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != 0;
}

bool deleteByHandle(HANDLE file)
{
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Why the move over target failed with error. Access denied or a sharing violation
// come of the rules of the file or its folder, or of another handle on the file:
// the system moves nothing over a file that is open, and one open without delete
// sharing refuses the open for deletion that the move makes. A file that may be
// opened so, in the folder that took the new version, was not refused by rules.
UpdateFailure refusedMove(const QString& target, DWORD error)
{
    const UpdateFailure failure = failureOfWindowsError(error, UpdateFailure::Other);
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
        return failure;
    const DWORD deletion = deletionRefusal(target);
    if (deletion == ERROR_SHARING_VIOLATION)
        return UpdateFailure::PackageInUse;
    if (deletion != ERROR_SUCCESS)
        return failure;
    const DWORD attributes = GetFileAttributesW(native(target));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return UpdateFailure::ReadOnly;
    return UpdateFailure::PackageInUse;
}

} // namespace

LockedFile::~LockedFile()
{
    closeHandle(temporary);
    // Closing the handle drops the lock.
    closeHandle(handle);
}

void LockedFileRelease::operator()(LockedFile* file) const
{
    delete file;
}

UpdateFailure problemWithFile(const QString& path, UpdateFailure missing, UpdateFailure notRegular)
{
    const DWORD attributes = GetFileAttributesW(native(path));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return failureOfWindowsError(GetLastError(), missing);
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? notRegular : UpdateFailure::None;
}

std::unique_ptr<LockedFile, LockedFileRelease> openFile(const QString& target, UpdateReport& report)
{
    std::unique_ptr<LockedFile, LockedFileRelease> locked(new LockedFile);
    locked->path = target;
    locked->folder = QFileInfo(target).absolutePath();
    locked->handle = openToRead(target);
    if (locked->handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        refuse(report,
               isHeldError(error) ? UpdateFailure::PackageInUse
                                  : failureOfWindowsError(error, UpdateFailure::PackageMissing),
               target);
        return nullptr;
    }
    const std::optional<FileIdentity> identity = fileIdentityOfHandle(reinterpret_cast<qintptr>(locked->handle));
    if (!identity) {
        refuse(report, UpdateFailure::NotARegularFile, target);
        return nullptr;
    }
    // Every byte is read and the new version moved over the file: held against either,
    // the update would fail only after all its work, and a lock on every offset would
    // keep it waiting for its own lock as if for another update. (The look at the
    // locks fails others' writes for a moment; the update replaces the file anyway.)
    if (bytesLockedByAnother(reinterpret_cast<qintptr>(locked->handle), identity->size)
        || deletionRefusal(target) == ERROR_SHARING_VIOLATION) {
        refuse(report, UpdateFailure::PackageInUse, target);
        return nullptr;
    }
    return locked;
}

UpdateFailure replacementProblem(const LockedFile& locked, const QString& target, QString& subject)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(locked.handle, &info))
        return failureOfWindowsError(GetLastError(), UpdateFailure::Other);
    // The replacing move would take the place of a read-only file without a word.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        subject = target;
        return UpdateFailure::ReadOnly;
    }
    return UpdateFailure::None;
}

quint64 linkCount(const LockedFile& locked)
{
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileInformationByHandle(locked.handle, &info) ? info.nNumberOfLinks : 1;
}

bool tryLock(LockedFile& locked)
{
    // Gone or held since: settle fails, and the next round opens it and says why.
    if (locked.handle == INVALID_HANDLE_VALUE && (locked.handle = openToRead(locked.path)) == INVALID_HANDLE_VALUE)
        return true;
    OVERLAPPED at = {};
    at.Offset = lockOffsetLow;
    at.OffsetHigh = lockOffsetHigh;
    if (LockFileEx(locked.handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        if (!locked.waited || locked.gaveWay)
            return true;
        locked.gaveWay = true;
        (void)UnlockFileEx(locked.handle, 0, 1, 0, &at);
        closeHandle(locked.handle);
        Sleep(giveWayMilliseconds);
        return false;
    }
    // Where the file system has no locks, the update goes on without: the state check
    // still holds against every writer.
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING)
        return true;
    // The system moves nothing over a file that is open: a handle kept while waiting
    // would keep the update that holds the lock from its move. The file at the path
    // is opened again for the next try.
    locked.waited = true;
    closeHandle(locked.handle);
    return false;
}

std::optional<FileIdentity> heldIdentity(const LockedFile& locked)
{
    if (locked.handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    return fileIdentityOfHandle(reinterpret_cast<qintptr>(locked.handle));
}

void keepSettled(LockedFile& locked, const FileIdentity& state)
{
    locked.read = state;
}

const FileIdentity& lockedState(const LockedFile& locked)
{
    return locked.read;
}

// No folder is held open: the name is reached through the path.
std::optional<FileIdentity> identityAtName(const LockedFile&, const QString& target)
{
    return fileIdentity(target);
}

qint64 readFrom(const LockedFile& locked, quint64 offset, char* data, qint64 length)
{
    return readAt(reinterpret_cast<qintptr>(locked.handle), offset, data, static_cast<std::size_t>(length));
}

qint64 sizeOf(const LockedFile& locked)
{
    LARGE_INTEGER size;
    return GetFileSizeEx(locked.handle, &size) ? size.QuadPart : 0;
}

UpdateFailure createTemporaryFile(LockedFile& locked, const QString& name)
{
    removeTemporaryFile(locked);
    // A new file takes the access rules of its folder, the package's own: no one reads
    // it who could not read the package. Nobody else may open it meanwhile.
    const QString path = QDir::toNativeSeparators(locked.folder + QLatin1Char('/') + name);
    locked.temporary = CreateFileW(native(path), GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC, 0, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (locked.temporary == INVALID_HANDLE_VALUE)
        return failureOfWindowsError(GetLastError(), UpdateFailure::Other);
    return UpdateFailure::None;
}

UpdateFailure writeTemporaryFile(LockedFile& locked, quint64 offset, const char* data, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        OVERLAPPED at = {};
        const quint64 to = offset + static_cast<quint64>(done);
        at.Offset = static_cast<DWORD>(to & 0xffffffffu);
        at.OffsetHigh = static_cast<DWORD>(to >> 32);
        const qint64 left = length - done;
        const DWORD piece = left > 0x40000000 ? 0x40000000u : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(locked.temporary, data + done, piece, &written, &at) || written == 0) {
            const DWORD error = GetLastError();
            return failureOfWindowsError(written == 0 && error == ERROR_SUCCESS ? ERROR_DISK_FULL : error,
                                         UpdateFailure::Other);
        }
        done += written;
    }
    return UpdateFailure::None;
}

void removeTemporaryFile(LockedFile& locked)
{
    if (locked.temporary == INVALID_HANDLE_VALUE)
        return;
    (void)deleteByHandle(locked.temporary);
    closeHandle(locked.temporary);
}

bool replaceFileDurably(LockedFile& locked, const QString& target, const QString& given, UpdateReport& report)
{
    const QString folder = QFileInfo(target).absolutePath();
    if (locked.temporary == INVALID_HANDLE_VALUE)
        return refuse(report, UpdateFailure::Other, folder);
    // It takes the old one's access rules before anything else can open it.
    QString notKept;
    const UpdateFailure carried =
        carryAccess(reinterpret_cast<qintptr>(locked.handle), reinterpret_cast<qintptr>(locked.temporary), notKept);
    if (carried != UpdateFailure::None) {
        removeTemporaryFile(locked);
        return refuse(report, carried, carried == UpdateFailure::AccessNotKept ? target : folder, notKept);
    }
    if (!FlushFileBuffers(locked.temporary)) {
        const DWORD error = GetLastError();
        removeTemporaryFile(locked);
        return refuse(report, failureOfWindowsError(error, UpdateFailure::Other), folder);
    }
    // The last look; a change in the moment between it and the move is not seen. The
    // link given may have been pointed elsewhere meanwhile.
    if (!isUnchanged(locked, target) || !stillLeadsThere(given, target)) {
        removeTemporaryFile(locked);
        return refuse(report, UpdateFailure::PackageChanged, target);
    }
    // Where the file system will not replace a file that is open (the lock's own
    // handle), the lock goes first, and the file is looked at once more before each
    // try. An update that waits for the lock opens the file for a moment at each of
    // its tries, as a reader may: a move refused for another handle is tried a few
    // times. An update that takes the lock in that moment keeps the file open for
    // all its work, and this one fails as kept from its move.
    if (!renameByHandle(locked.temporary, target, true)) {
        const DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
            removeTemporaryFile(locked);
            return refuse(report, failureOfWindowsError(error, UpdateFailure::Other), folder);
        }
        const bool same = isUnchanged(locked, target) && stillLeadsThere(given, target);
        closeHandle(locked.handle);
        for (int tries = 1;; ++tries) {
            if (!same || !isUnchanged(locked, target)) {
                removeTemporaryFile(locked);
                return refuse(report, UpdateFailure::PackageChanged, target);
            }
            if (renameByHandle(locked.temporary, target, true))
                break;
            const UpdateFailure failure = refusedMove(target, GetLastError());
            if (failure != UpdateFailure::PackageInUse || tries == moveTries) {
                removeTemporaryFile(locked);
                const bool ofTheFile = failure == UpdateFailure::PackageInUse || failure == UpdateFailure::ReadOnly;
                return refuse(report, failure, ofTheFile ? target : folder);
            }
            Sleep(movePauseMilliseconds);
        }
    }
    // The new name's entry reaches the disk with the file's own metadata.
    (void)FlushFileBuffers(locked.temporary);
    closeHandle(locked.temporary);
    return true;
}

} // namespace orlabrix::detail
