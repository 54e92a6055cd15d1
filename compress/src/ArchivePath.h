#ifndef ORLABRIX_COMPRESS_ARCHIVEPATH_H
#define ORLABRIX_COMPRESS_ARCHIVEPATH_H

#include <QByteArray>
#include <QString>

namespace orlabrix::detail {

// The archive path in the form libzip's file functions take on this platform.
QByteArray archivePathForLibzip(const QString& path);

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_ARCHIVEPATH_H
