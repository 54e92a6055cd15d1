#ifndef ORLABRIX_FILES_PRIVATEFILE_H
#define ORLABRIX_FILES_PRIVATEFILE_H

#include <QFile>

namespace orlabrix::detail {

// Opens file (its name set) for unbuffered writing as a new file, where nothing
// stands (never replacing or following anything), readable and writable by its owner
// alone from the moment it exists, whatever the umask.
bool openNewPrivateFile(QFile& file);

} // namespace orlabrix::detail

#endif // ORLABRIX_FILES_PRIVATEFILE_H
