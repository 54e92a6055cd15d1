#ifndef ORLABRIX_PACKAGE_FILEREPLACEMENT_H
#define ORLABRIX_PACKAGE_FILEREPLACEMENT_H

#include <QString>

namespace orlabrix::detail {

// The new version of a file, written under a hidden temporary name beside it and
// moved over it in one step, so that the file's path always holds either the old
// version whole or the new one whole. Until commit succeeds the temporary file is
// removed on every way out of the scope, exceptions included; the old file is never
// touched before the move.
class FileReplacement
{
public:
    // target is the file to replace; a link is resolved, so that the link stays
    // and the file it names is replaced. No temporary path is chosen (and commit
    // fails) when target is not an existing regular file.
    explicit FileReplacement(const QString& target);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The file to replace, links resolved; empty when there is none.
    const QString& target() const { return m_target; }
    // Where the new version is to be written: nothing stands there yet.
    const QString& temporaryPath() const { return m_temporary; }

    // Gives the temporary file the target's permission bits (and, where allowed,
    // its owner), flushes it, moves it over the target and flushes the folder.
    // False when any step before the move fails; the target is then as it was.
    // After the move the target holds the new version whole, and commit is true
    // even if the folder's flush then fails.
    bool commit();

private:
    QString m_target;
    QString m_temporary;
};

// The platform's part of FileReplacement::commit.
bool replaceFileDurably(const QString& temporary, const QString& target);

} // namespace orlabrix::detail

#endif // ORLABRIX_PACKAGE_FILEREPLACEMENT_H
