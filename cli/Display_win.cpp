#include "Display.h"

namespace orlabrix::cli {

// Windows' own platform needs no display server.
bool displayReachable()
{
    return true;
}

} // namespace orlabrix::cli
