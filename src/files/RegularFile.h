#ifndef ORLABRIX_FILES_REGULARFILE_H
#define ORLABRIX_FILES_REGULARFILE_H

#include <QFile>

namespace orlabrix::detail {

// Why openRegularFile refused a file, in the same words on every platform.
enum class OpenFailure
{
    None,
    Missing,          // nothing at the path, or a folder on the way to it is missing
    PermissionDenied, // not this process's to read, or held shut by another
    NotRegular,       // a folder, a FIFO, a device or a socket
    Other,
};

// Opens file (its name already set) for unbuffered reading when the name leads to a
// regular file, through links if need be, at the moment of opening. Anything else,
// a FIFO, a device, a socket or a folder, is refused at once: opening never waits
// for a writer, and reading never meets an endless stream. Where it fails, why (if
// given) says what stopped it.
bool openRegularFile(QFile& file, OpenFailure* why = nullptr);

// The platform's part, for a file of the file system (not one of Qt's resources).
bool openRegularSystemFile(QFile& file, OpenFailure& why);

} // namespace orlabrix::detail

#endif // ORLABRIX_FILES_REGULARFILE_H
