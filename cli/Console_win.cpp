#include "Console.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace orlabrix::cli {

// In text mode the C runtime would turn every LF of a document into CR LF.
void useBinaryStandardOutput()
{
    _setmode(_fileno(stdout), _O_BINARY);
}

bool standardErrorIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

} // namespace orlabrix::cli
