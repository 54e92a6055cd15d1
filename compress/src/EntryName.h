#ifndef ORLABRIX_COMPRESS_ENTRYNAME_H
#define ORLABRIX_COMPRESS_ENTRYNAME_H

#include <QString>
#include <QStringList>

namespace orlabrix::detail {

// True when name, taken as a path below an extraction folder, stays inside it: not
// empty, not absolute, no drive letter, no ".." component. Both "/" and "\" count
// as separators here, since either one separates folders on some platform.
bool isContainedEntryName(const QString& name);

// The components of a contained name that name folders or the file, in order:
// empty and "." components are dropped.
QStringList entryPathComponents(const QString& name);

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_ENTRYNAME_H
