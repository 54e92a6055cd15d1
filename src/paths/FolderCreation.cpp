#include "paths/FolderCreation.h"

#include <QDir>
#include <QString>

namespace orlabrix::detail {

void ensureFolder(const QString& path)
{
    QDir current{QString()};
    if (current.exists(path))
        return;
    // Threads that create the same missing parents at once: on Windows a loser's mkpath
    // can fail on a parent that the winner is making. Once the parents stand, another
    // try finishes the path.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (current.mkpath(path) || current.exists(path))
            return;
    }
}

} // namespace orlabrix::detail
