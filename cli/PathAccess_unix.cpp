#include "PathAccess.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>

namespace orlabrix::cli {

bool isAccessDenied(const QString& path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) != 0 && errno == EACCES;
}

bool isHeldByAnother(const QString&)
{
    return false;
}

// The system, Qt and the library all take the path as written.
QString commandPath(const QString& argument, QString*)
{
    return argument;
}

} // namespace orlabrix::cli
