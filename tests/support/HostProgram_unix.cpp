#include "support/HostProgram.h"

#include <QStandardPaths>

namespace orlabrix::test {

bool underWine()
{
    return false;
}

bool programAvailable(const QString& name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// Every program is the host's own here; runProgram starts it directly.
bool runOnHost(const QString&, const QStringList&, const QString&, int*, QByteArray*, QByteArray*)
{
    return false;
}

} // namespace orlabrix::test
