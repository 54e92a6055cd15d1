#include "ArchivePath.h"

namespace orlabrix::detail {

// libzip on Windows reads file names as UTF-8 and opens them through the wide API.
QByteArray archivePathForLibzip(const QString& path)
{
    return path.toUtf8();
}

} // namespace orlabrix::detail
