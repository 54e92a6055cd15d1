#ifndef ORLABRIX_CLI_PATHACCESS_H
#define ORLABRIX_CLI_PATHACCESS_H

#include <QString>

namespace orlabrix::cli {

// The path that every command reads and writes for a path argument, so that one
// spelling gets one answer from all of them: on Windows, where Qt and the system
// would take the spelling for different files (a name ending in a dot or a space,
// which the system trims and Qt keeps), the system's full path; the argument as
// given otherwise, and always on Unix. Empty, with whyNot set, for a spelling that
// has no one reading (a "\\?\" path that holds ".", "..", "/" or such a name).
QString commandPath(const QString& argument, QString* whyNot);

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_PATHACCESS_H
