#ifndef ORLABRIX_PACKAGE_FILEREPLACEMENT_H
#define ORLABRIX_PACKAGE_FILEREPLACEMENT_H

#include "package/update/UpdateFailure.h"

#include "files/FileIdentity.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace orlabrix::detail {

// The file as it was when it was locked, held open with its folder and, once made,
// the new version's file; the platform's own.
struct LockedFile;
struct LockedFileRelease
{
    void operator()(LockedFile* file) const;
};

// The new version of a file, written into a private file under a hidden temporary
// name beside it and moved over it in one step, so that the file's path always holds
// either the old version whole or the new one whole. The new version is made,
// written, flushed, checked, moved and removed through handles of its own and of the
// folder opened once at the start (on Unix, relative to the folder's descriptor), so
// that nobody who renames things in the folder meanwhile can redirect it. Until
// commit succeeds it is removed on every way out of the scope, exceptions included;
// the old file is never touched before the move.
//
// Replacements of one file by this class run one after the other: lock waits for
// the one before to end, and the state of the file it then finds is what commit
// holds the file to. commit refuses to replace a file that is no longer in that
// state, whoever changed it.
class FileReplacement
{
public:
    // target is the file to replace; a link is resolved, so that the link stays
    // and the file it names is replaced. lock fails when target is not an existing
    // regular file.
    explicit FileReplacement(const QString& target);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The file to replace, links resolved; empty when there is none.
    const QString& target() const { return m_target; }
    // Its folder, which failures of the new version's writing name.
    QString folder() const;

    // Opens the target's folder and the target in it, refuses a target that this
    // user may not replace (or, unless options allow it, one with other names), and
    // waits until no other replacement of it by this class is under way, for as long
    // as options say and until the calling thread's cancellation flag is raised; from
    // then until this object goes, the next one waits. Read the file only after
    // this, so that what is read is what the last one left.
    bool lock(const KraZipUtils::UpdateOptions& options, UpdateReport& report);
    // Whether the target still is the file that lock found, in the same state, at
    // its path and in the folder opened, and still the file that the path given
    // names through its links.
    bool unchanged() const;
    // Bytes of the locked file from offset on (fewer where it ends), and its size.
    QByteArray read(qint64 offset, int bytes) const;
    // Up to length bytes of the locked file at offset into data: the count read,
    // fewer only at its end, or -1 on a read error.
    qint64 readAt(quint64 offset, char* data, qint64 length) const;
    qint64 size() const;

    // Creates the new version's file, empty and open to this user alone.
    bool createTemporary(UpdateReport& report);
    // Writes length bytes of the new version at offset; false with the cause kept
    // for writeFailure.
    bool writeTemporary(quint64 offset, const char* data, qint64 length);
    // Why the last write failed, naming the folder.
    UpdateReport writeFailure() const;
    // Removes the new version, if this one made it and it still stands there.
    void discardTemporary();

    // Gives the new version the target's permission bits (and, where allowed, its
    // owner), flushes it, and moves it over the target, provided the target is still
    // in the state that lock found and the file at the temporary name is the one
    // written; then flushes the folder. False when any step before the move fails or
    // the target was changed meanwhile; the target is then as the other writer left
    // it. After the move the target holds the new version whole, and commit is true
    // even if the folder's flush then fails.
    bool commit(UpdateReport& report);

private:
    // Whether this user may replace the file locked, as options say.
    bool mayReplace(const KraZipUtils::UpdateOptions& options, UpdateReport& report) const;
    // Lets the file go; false, for `return release()`.
    bool release();

    QString m_given;
    QString m_target;
    QString m_temporaryName; // in the target's folder
    UpdateFailure m_writeFailure = UpdateFailure::Other;
    std::unique_ptr<LockedFile, LockedFileRelease> m_locked;
};

// Why the regular file at path (through links) cannot be used: None, or the cause,
// with missing and notRegular for those two cases.
UpdateFailure problemWithFile(const QString& path, UpdateFailure missing, UpdateFailure notRegular);

// The platform's parts of FileReplacement.
// Opens target's folder and target in it, a regular file, without locking it.
std::unique_ptr<LockedFile, LockedFileRelease> openFile(const QString& target, UpdateReport& report);
// None, or why this user may not replace the open file (judged as the system judges
// a write to it, and on Unix a sticky folder's rule), and the subject to name.
UpdateFailure replacementProblem(const LockedFile& locked, const QString& target, QString& subject);
// How many names the open file has.
quint64 linkCount(const LockedFile& locked);
// Takes the exclusive lock without waiting: false while another holds it; true once
// taken, and where the file system has no such locks.
bool tryLock(LockedFile& locked);
// Once locked: whether the file open still stands at target's name; its state then
// is what isUnchanged compares with, and what the new version is given.
bool settle(LockedFile& locked, const QString& target);
// The file open, as its handle tells it; none where it has none.
std::optional<FileIdentity> heldIdentity(const LockedFile& locked);
// Keeps the state that settle found, which lockedState gives.
void keepSettled(LockedFile& locked, const FileIdentity& state);
const FileIdentity& lockedState(const LockedFile& locked);
// The file at target's name now, as the platform reaches it: on Unix in the folder
// opened, which a folder moved away meanwhile no longer shares with the path.
std::optional<FileIdentity> identityAtName(const LockedFile& locked, const QString& target);
// Whether the file at target's name, and at its path, is still in the state settled.
bool isUnchanged(const LockedFile& locked, const QString& target);
qint64 readFrom(const LockedFile& locked, quint64 offset, char* data, qint64 length);
qint64 sizeOf(const LockedFile& locked);
// None, or why the new version's file could not be made.
UpdateFailure createTemporaryFile(LockedFile& locked, const QString& name);
// None, or the system's word on the failed write, as a cause.
UpdateFailure writeTemporaryFile(LockedFile& locked, quint64 offset, const char* data, qint64 length);
// Removes the new version's file if it is still the one made, and closes it.
void removeTemporaryFile(LockedFile& locked);
// Moves the new version over target as commit says; the new version's file is gone
// or no longer this object's afterwards, whatever the outcome.
// given is the path as the caller spelt it, whose links must still lead to target
// (stillLeadsThere) at the last look.
bool replaceFileDurably(LockedFile& locked, const QString& target, const QString& given, UpdateReport& report);
// Whether given, through its links, still names target.
bool stillLeadsThere(const QString& given, const QString& target);

} // namespace orlabrix::detail

#endif // ORLABRIX_PACKAGE_FILEREPLACEMENT_H
