#ifndef ORLABRIX_CIPHER_REGULARFILE_H
#define ORLABRIX_CIPHER_REGULARFILE_H

#include <QFile>

namespace orlabrix::detail {

// Opens file (its name already set) for unbuffered reading when the name leads to a
// regular file, through links if need be, at the moment of opening. Anything else,
// a FIFO, a device, a socket or a folder, is refused at once: opening never waits
// for a writer, and reading never meets an endless stream.
bool openRegularFile(QFile& file);

} // namespace orlabrix::detail

#endif // ORLABRIX_CIPHER_REGULARFILE_H
