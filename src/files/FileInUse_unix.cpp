/*
 * Answers false to both questions without looking at the path.
 */
#include "files/FileInUse.h"

namespace orlabrix::detail {

bool heldFromOpening(const QString&)
{
    return false;
}

bool bytesLockedByAnother(const QString&)
{
    return false;
}

} // namespace orlabrix::detail
