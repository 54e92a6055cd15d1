#include "Console.h"

#include <cstdio>
#include <initializer_list>
#include <fcntl.h>
#include <io.h>

namespace orlabrix::cli {

// In text mode the C runtime would turn every LF written into CR LF, every CR LF read
// into LF, and end the input at the first Ctrl-Z.
void useBinaryStandardStreams()
{
    for (FILE* stream : {stdin, stdout, stderr})
        _setmode(_fileno(stream), _O_BINARY);
}

bool standardErrorIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

// The C runtime gives a process without a console invalid standard handles of its
// own, which fail every transfer already.
void reserveStandardDescriptors() {}

// Qt takes the arguments from the wide command line, which carries every name.
QStringList undecodableArguments(int, char*[])
{
    return {};
}

} // namespace orlabrix::cli
