#ifndef ORLABRIX_CLI_PATHACCESS_H
#define ORLABRIX_CLI_PATHACCESS_H

#include <QString>

namespace orlabrix::cli {

// True when what stands at path cannot be looked at because of permissions (a folder
// on the way that this user may not enter), as opposed to nothing standing there.
bool isAccessDenied(const QString& path);

// True when another program holds the file at path so that it cannot be opened for
// reading (on Windows, open without read sharing); never on Unix.
bool isHeldByAnother(const QString& path);

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_PATHACCESS_H
