#include "FileSizeLimit.h"

#include <limits>

#include <sys/resource.h>

namespace orlabrix::cli {

qint64 fileSizeLimit()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY
        || limit.rlim_cur > static_cast<rlim_t>(std::numeric_limits<qint64>::max()))
        return -1;
    return static_cast<qint64>(limit.rlim_cur);
}

} // namespace orlabrix::cli
