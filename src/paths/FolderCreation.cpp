#include "paths/FolderCreation.h"

#include <QDir>
#include <QString>

#include <chrono>
#include <thread>

namespace orlabrix::detail {

void ensureFolder(const QString& path)
{
    QDir current{QString()};
    if (current.exists(path))
        return;
    // Threads that create the same missing parents at once: on Windows a loser's mkpath
    // can fail on a parent that the winner is making. Once the parents stand, another
    // try finishes the path; the pauses give the winner time, and a path that cannot
    // be made at all costs at most 15 ms of them.
    for (int attempt = 0;; ++attempt) {
        if (current.mkpath(path) || current.exists(path) || attempt == 4)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1 << attempt));
    }
}

} // namespace orlabrix::detail
