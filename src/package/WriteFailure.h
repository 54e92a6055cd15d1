#ifndef ORLABRIX_PACKAGE_WRITEFAILURE_H
#define ORLABRIX_PACKAGE_WRITEFAILURE_H

#include "package/UpdateFailure.h"

#include <QString>
#include <QtGlobal>

namespace orlabrix::detail {

// Why writing about `needed` bytes into folder has just failed, where the archive
// component does not say: the file system is read-only, out of room or of inodes,
// or the process's file size limit is below it. Other when none of these holds.
// Asked at once, before anything written is removed.
UpdateFailure writeFailureIn(const QString& folder, qint64 needed);

} // namespace orlabrix::detail

#endif // ORLABRIX_PACKAGE_WRITEFAILURE_H
