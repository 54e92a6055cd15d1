#include "FileSizeLimit.h"

namespace orlabrix::cli {

// Windows sets no limit of this kind on a process.
qint64 fileSizeLimit()
{
    return -1;
}

} // namespace orlabrix::cli
