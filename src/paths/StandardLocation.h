#ifndef ORLABRIX_PATHS_STANDARDLOCATION_H
#define ORLABRIX_PATHS_STANDARDLOCATION_H

#include <QStandardPaths>
#include <QString>

namespace orlabrix::detail {

// QStandardPaths::writableLocation, where the platform's rules for the user's folders
// allow it an answer: empty when the location rests on a home folder that is not
// known, rather than a folder at the root of the file system or below the current one.
QString writableLocation(QStandardPaths::StandardLocation location);

} // namespace orlabrix::detail

#endif // ORLABRIX_PATHS_STANDARDLOCATION_H
