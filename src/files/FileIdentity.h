#ifndef ORLABRIX_FILES_FILEIDENTITY_H
#define ORLABRIX_FILES_FILEIDENTITY_H

#include <QtGlobal>

#include <QString>

#include <optional>

namespace orlabrix::detail {

// What tells one state of one file from every other: the file itself (device and
// file number) and its size and times. The change time moves on every write,
// rename or change of the other times, and no program can set it back, so a file
// whose identity is unchanged still holds the bytes it held.
//
struct FileIdentity
{
    quint64 device = 0;
    quint64 file = 0;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds, as the platform counts them
    qint64 changed = 0;

    // The same file, whatever its state.
    bool isSameFile(const FileIdentity& other) const { return device == other.device && file == other.file; }
    bool operator==(const FileIdentity& other) const
    {
        return isSameFile(other) && size == other.size && modified == other.modified && changed == other.changed;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// The identity of the regular file at path; a link is not followed. Nothing when
// nothing is there, or it is not a regular file.
std::optional<FileIdentity> fileIdentity(const QString& path);

// The same for a file open as handle: a file descriptor, on Windows a HANDLE.
std::optional<FileIdentity> fileIdentityOfHandle(qintptr handle);

// Unix only: the same with links followed.
std::optional<FileIdentity> fileIdentityThroughLinks(const QString& path);

// Unix only: the same for the file named name in the folder open as the descriptor
// folder, a link not followed.
std::optional<FileIdentity> fileIdentityAt(int folder, const char* name);

// True when the two paths reach one and the same file or folder, however they are
// spelt: through links (followed), "..", or another hard link. False when either
// cannot be looked at.
bool isSameFile(const QString& one, const QString& other);

} // namespace orlabrix::detail

#endif // ORLABRIX_FILES_FILEIDENTITY_H
