#include "PathAccess.h"

namespace orlabrix::cli {

// The system, Qt and the library all take the path as written.
QString commandPath(const QString& argument, QString*)
{
    return argument;
}

} // namespace orlabrix::cli
