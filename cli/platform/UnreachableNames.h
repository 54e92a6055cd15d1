#ifndef ORLABRIX_CLI_UNREACHABLENAMES_H
#define ORLABRIX_CLI_UNREACHABLENAMES_H

#include <QByteArray>
#include <QStringList>

#include <vector>

namespace orlabrix::cli {

// A file that no path the library takes can reach: its path as shown to the user
// and its bytes as the file system holds them.
struct UnreachableName
{
    QString shown;
    QByteArray bytes;
};

// The files below folder, at any depth and never through a link, whose names match
// one of patterns (as QDir matches them, case aside) and whose paths the file system
// holds with bytes not valid in the locale's encoding: Qt's walk of a folder leaves
// them out without a word, and no path that the library takes reaches them. Each is
// shown as the folder given, then the path below it, its bytes outside ASCII written
// as \xNN; sorted by that. folder is the bytes of the path given, shown as shownFolder;
// where folder itself cannot be reached, every file below it counts.
// Windows names are UTF-16 text: there are none there.
std::vector<UnreachableName> unreachableNamesBelow(const QByteArray& folder, const QString& shownFolder,
                                                   const QStringList& patterns, bool folderReachable = true);

// True where the path of these bytes is a folder (followed through a link, as Qt's
// walk takes a folder given); never on Windows, whose paths are all text.
bool isFolderAt(const QByteArray& path);

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_UNREACHABLENAMES_H
