#include "files/FileSizeLimit.h"

#include <limits>

#include <sys/resource.h>

namespace orlabrix::detail {

qint64 fileSizeLimit()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    // Linux takes a limit beyond the largest file offset as a negative one, which no
    // write stays within.
    if (limit.rlim_cur > static_cast<rlim_t>(std::numeric_limits<qint64>::max()))
        return 0;
    return static_cast<qint64>(limit.rlim_cur);
}

} // namespace orlabrix::detail
