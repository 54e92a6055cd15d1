#include "files/FileSizeLimit.h"

namespace orlabrix::detail {

// Windows sets no limit of this kind on a process.
qint64 fileSizeLimit()
{
    return -1;
}

} // namespace orlabrix::detail
