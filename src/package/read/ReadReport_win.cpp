#include "package/read/ReadReport.h"

#include <QFile>

namespace orlabrix::detail {

// Qt opens a file without delete sharing, so while held is open nobody can move
// another file over its name or remove it: the zip library opens the same file.
bool stillAtPath(QFile& held, const QString&)
{
    return held.isOpen();
}

} // namespace orlabrix::detail
