#ifndef ORLABRIX_PACKAGE_PRIVATEFOLDER_H
#define ORLABRIX_PACKAGE_PRIVATEFOLDER_H

#include "package/UpdateFailure.h"

#include <QString>

namespace orlabrix::detail {

// Creates the folder at path (its parent must exist), open to its owner alone from
// the moment it exists, whatever the umask: what is put in it cannot be reached by
// anyone else. None, or why it could not be made.
UpdateFailure createPrivateFolder(const QString& path);

} // namespace orlabrix::detail

#endif // ORLABRIX_PACKAGE_PRIVATEFOLDER_H
