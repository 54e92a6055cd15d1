#ifndef ORLABRIX_CLI_FILESIZELIMIT_H
#define ORLABRIX_CLI_FILESIZELIMIT_H

#include <QtGlobal>

namespace orlabrix::cli {

// The most bytes a file that this process writes may hold (ulimit -f), or -1 where
// there is no such limit.
qint64 fileSizeLimit();

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_FILESIZELIMIT_H
