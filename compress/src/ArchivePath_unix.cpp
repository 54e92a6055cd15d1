#include "ArchivePath.h"

#include <QFile>

namespace orlabrix::detail {

// libzip hands the name to the C library unchanged: the local 8-bit encoding.
QByteArray archivePathForLibzip(const QString& path)
{
    return QFile::encodeName(path);
}

} // namespace orlabrix::detail
