// stat() of a file beyond 2 GiB fails on 32-bit systems without it.
#define _FILE_OFFSET_BITS 64

#include "package/ReadReport.h"

#include <QFile>

#include <limits>

#include <sys/resource.h>
#include <sys/stat.h>

namespace orlabrix::detail {

bool stillAtPath(QFile& held, const QString& path)
{
    struct stat open;
    struct stat named;
    if (::fstat(held.handle(), &open) != 0 || ::stat(QFile::encodeName(path).constData(), &named) != 0)
        return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino && open.st_size == named.st_size
           && open.st_mtim.tv_sec == named.st_mtim.tv_sec && open.st_mtim.tv_nsec == named.st_mtim.tv_nsec
           && open.st_ctim.tv_sec == named.st_ctim.tv_sec && open.st_ctim.tv_nsec == named.st_ctim.tv_nsec;
}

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
