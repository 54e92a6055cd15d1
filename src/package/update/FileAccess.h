#ifndef ORLABRIX_PACKAGE_FILEACCESS_H
#define ORLABRIX_PACKAGE_FILEACCESS_H

#include "package/update/UpdateFailure.h"

#include <QString>

namespace orlabrix::detail {

// Gives the file open as to (a new version, made by this process) the access of the
// file open as from: on Unix its group (and, for root, its owner), its extended
// attributes with the access control list among them, none it lacks, and its
// permission bits; on Windows its access rules. None, or why not: AccessNotKept with
// what could not be given in notKept, where the new version would be open to others
// or lose what the old one held; another cause where the system failed otherwise.
UpdateFailure carryAccess(qintptr from, qintptr to, QString& notKept);

} // namespace orlabrix::detail

#endif // ORLABRIX_PACKAGE_FILEACCESS_H
