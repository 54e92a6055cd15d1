#include "files/PrivateFile.h"

namespace orlabrix::detail {

bool openNewPrivateFile(QFile& file)
{
    // A new file inherits the access rules of its folder, the package's own: no one
    // reads it who could not read the package.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
}

} // namespace orlabrix::detail
