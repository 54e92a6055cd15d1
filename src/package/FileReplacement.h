#ifndef ORLABRIX_PACKAGE_FILEREPLACEMENT_H
#define ORLABRIX_PACKAGE_FILEREPLACEMENT_H

#include "package/UpdateFailure.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace orlabrix::detail {

// The file as it was when it was locked, held open; the platform's own.
struct LockedFile;
struct LockedFileRelease
{
    void operator()(LockedFile* file) const;
};

// The new version of a file, written under a hidden temporary name beside it and
// moved over it in one step, so that the file's path always holds either the old
// version whole or the new one whole. Until commit succeeds the temporary file is
// removed on every way out of the scope, exceptions included; the old file is never
// touched before the move.
//
// Replacements of one file by this class run one after the other: lock waits for
// the one before to end, and the state of the file it then finds is what commit
// holds the file to. commit refuses to replace a file that is no longer in that
// state, whoever changed it.
class FileReplacement
{
public:
    // target is the file to replace; a link is resolved, so that the link stays
    // and the file it names is replaced. No temporary path is chosen (and lock
    // fails) when target is not an existing regular file.
    explicit FileReplacement(const QString& target);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The file to replace, links resolved; empty when there is none.
    const QString& target() const { return m_target; }
    // Where the new version is to be written: nothing stands there yet.
    const QString& temporaryPath() const { return m_temporary; }

    // Opens the target and waits until no other replacement of it by this class is
    // under way; from then until this object goes, the next one waits. Read the
    // file only after this, so that what is read is what the last one left.
    bool lock(UpdateReport& report);
    // Whether the target still is the file that lock found, in the same state.
    bool unchanged() const;
    // Bytes of the locked file from offset on (fewer where it ends), and its size.
    QByteArray read(qint64 offset, int bytes) const;
    qint64 size() const;

    // Gives the temporary file the target's permission bits (and, where allowed,
    // its owner), flushes it, and moves it over the target, provided the target is
    // still in the state that lock found; then flushes the folder. False when any
    // step before the move fails or the target was changed meanwhile; the target is
    // then as the other writer left it. After the move the target holds the new
    // version whole, and commit is true even if the folder's flush then fails.
    bool commit(UpdateReport& report);

private:
    QString m_given;
    QString m_target;
    QString m_temporary;
    std::unique_ptr<LockedFile, LockedFileRelease> m_locked;
};

// Why the regular file at path (through links) cannot be used: None, or the cause,
// with missing and notRegular for those two cases.
UpdateFailure problemWithFile(const QString& path, UpdateFailure missing, UpdateFailure notRegular);

// The platform's parts of FileReplacement.
std::unique_ptr<LockedFile, LockedFileRelease> lockFile(const QString& target, UpdateReport& report);
bool isUnchanged(const LockedFile& locked, const QString& target);
QByteArray bytesOf(const LockedFile& locked, qint64 offset, int bytes);
qint64 sizeOf(const LockedFile& locked);
// Moves temporary over target as commit says. keepTemporary is set when what then
// stands at the temporary path is not the new version (another writer's file) and
// must not be removed.
bool replaceFileDurably(const QString& temporary, const QString& target, LockedFile& locked,
                        UpdateReport& report, bool& keepTemporary);

} // namespace orlabrix::detail

#endif // ORLABRIX_PACKAGE_FILEREPLACEMENT_H
