#include "paths/StandardLocation.h"

// Windows gives the user's folders from its own store, not from HOME or the XDG
// variables, so Qt's answer stands.

namespace orlabrix::detail {

QString writableLocation(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
}

} // namespace orlabrix::detail
