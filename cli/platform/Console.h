#ifndef ORLABRIX_CLI_CONSOLE_H
#define ORLABRIX_CLI_CONSOLE_H

#include "core/Command.h"

#include <QByteArray>
#include <QStringList>

#include <cstdio>
#include <vector>

namespace orlabrix::cli {

// Makes standard input, output and error carry bytes unchanged: documents are read
// and written as stored, and no line end is translated either way.
void useBinaryStandardStreams();

// True when standard error goes to a terminal, where a progress line can be redrawn.
bool standardErrorIsTerminal();

// True when standard output goes to a terminal (a console on Windows).
bool standardOutputIsTerminal();

// Writes UTF-8 text to stdout or stderr and flushes it; false where that failed. A
// Windows console gets it as UTF-16 characters, since it would read the bytes in its
// own code page; a pipe or a file gets the bytes.
bool writeText(std::FILE* stream, const QByteArray& utf8);

// Where the process was started with standard input, output or error closed, puts a
// descriptor there that refuses the transfer (writes to the output, reads from the
// input fail), so that a file opened later cannot take the number and receive what
// was meant for the user, and a closed output still counts as a failed write.
void reserveStandardDescriptors();

// The arguments that the application's argument list cannot carry unchanged (bytes
// that are not valid in the locale's encoding). A file of such a name cannot be
// reached through the library.
std::vector<UndecodableWord> undecodableArguments(int argc, char* argv[]);

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_CONSOLE_H
