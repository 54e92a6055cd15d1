#include "Console.h"

#include <unistd.h>

namespace orlabrix::cli {

// Unix streams never translate line ends.
void useBinaryStandardOutput() {}

bool standardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

} // namespace orlabrix::cli
