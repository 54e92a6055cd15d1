#ifndef ORLABRIX_FILES_FILESIZELIMIT_H
#define ORLABRIX_FILES_FILESIZELIMIT_H

#include <QtGlobal>

namespace orlabrix::detail {

// The most bytes a file that this process writes may hold (ulimit -f), or -1 where
// there is no such limit.
qint64 fileSizeLimit();

} // namespace orlabrix::detail

#endif // ORLABRIX_FILES_FILESIZELIMIT_H
