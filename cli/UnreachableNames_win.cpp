#include "UnreachableNames.h"

namespace orlabrix::cli {

QStringList unreachableNamesBelow(const QString&, const QStringList&)
{
    return {};
}

} // namespace orlabrix::cli
