#include "paths/FolderCreation.h"

#include <QDir>
#include <QString>

namespace orlabrix::detail {

void ensureFolder(const QString& path)
{
    QDir current{QString()};
    if (!current.exists(path))
        current.mkpath(path);
}

} // namespace orlabrix::detail
