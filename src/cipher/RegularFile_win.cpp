#include "cipher/RegularFile.h"

#include <QFileInfo>

namespace orlabrix::detail {

// Pipes and devices on Windows have names of their own (\\.\pipe\..., NUL, COM1) that
// are no regular files.
bool openRegularFile(QFile& file)
{
    return QFileInfo(file.fileName()).isFile() && file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

} // namespace orlabrix::detail
