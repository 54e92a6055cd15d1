#ifndef ORLABRIX_CLI_UNREACHABLENAMES_H
#define ORLABRIX_CLI_UNREACHABLENAMES_H

#include <QStringList>

namespace orlabrix::cli {

// The files below folder, at any depth and never through a link, whose names match
// one of patterns (as QDir matches them, case aside) and whose paths the file system
// holds with bytes not valid in the locale's encoding: Qt's walk of a folder leaves
// them out without a word, and no path that the library takes reaches them. Each is
// the folder given, then the path below it, its bytes outside ASCII written as \xNN.
// Windows names are UTF-16 text: there are none there.
QStringList unreachableNamesBelow(const QString& folder, const QStringList& patterns);

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_UNREACHABLENAMES_H
