// statvfs() of a large file system fails on 32-bit systems without it.
#define _FILE_OFFSET_BITS 64

#include "package/WriteFailure.h"

#include <QFile>

#include <limits>

#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace orlabrix::detail {

UpdateFailure writeFailureIn(const QString& folder, qint64 needed)
{
    // Linux takes a limit beyond the largest file offset as a negative one, which no
    // write stays within.
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && (limit.rlim_cur > static_cast<rlim_t>(std::numeric_limits<qint64>::max())
            || static_cast<qint64>(limit.rlim_cur) < needed))
        return UpdateFailure::FileSizeLimit;
    struct statvfs room;
    if (::statvfs(QFile::encodeName(folder).constData(), &room) != 0)
        return UpdateFailure::Other;
    if (room.f_flag & ST_RDONLY)
        return UpdateFailure::ReadOnly;
    // Root may also take the blocks that the file system keeps back for it.
    const bool privileged = ::geteuid() == 0;
    const auto blocks = privileged ? room.f_bfree : room.f_bavail;
    const auto inodes = privileged ? room.f_ffree : room.f_favail;
    const qint64 bytes = static_cast<qint64>(blocks) * static_cast<qint64>(room.f_frsize);
    // A file system that counts no inodes reports none at all.
    if ((room.f_files > 0 && inodes == 0) || bytes < needed)
        return UpdateFailure::DiskFull;
    return UpdateFailure::Other;
}

} // namespace orlabrix::detail
