#include "SameFile.h"

#include <QFile>

#include <sys/stat.h>

namespace orlabrix::cli {

bool isSameFile(const QString& one, const QString& other)
{
    struct stat first;
    struct stat second;
    return ::stat(QFile::encodeName(one).constData(), &first) == 0
           && ::stat(QFile::encodeName(other).constData(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

} // namespace orlabrix::cli
