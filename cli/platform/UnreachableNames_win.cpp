/*
 * Gives the empty answers for a platform whose names are all text.
 */
#include "platform/UnreachableNames.h"

namespace orlabrix::cli {

std::vector<UnreachableName> unreachableNamesBelow(const QByteArray&, const QString&, const QStringList&, bool)
{
    return {};
}

bool isFolderAt(const QByteArray&)
{
    return false;
}

} // namespace orlabrix::cli
