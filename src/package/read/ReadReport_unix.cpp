/*
 * Compares the open file's identity with that of the file the path leads to now; a failed lookup
 * counts as changed.
 */
#include "package/read/ReadReport.h"

#include "files/FileIdentity.h"

#include <QFile>

namespace orlabrix::detail {

bool stillAtPath(QFile& held, const QString& path)
{
    const std::optional<FileIdentity> open = fileIdentityOfHandle(held.handle());
    const std::optional<FileIdentity> named = fileIdentityThroughLinks(path);
    return open && named && *open == *named;
}

} // namespace orlabrix::detail
