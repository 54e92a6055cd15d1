#ifndef ORLABRIX_CLI_CONSOLE_H
#define ORLABRIX_CLI_CONSOLE_H

namespace orlabrix::cli {

// Makes standard output carry bytes unchanged: documents are written as stored, and
// no line end is translated on the way out.
void useBinaryStandardOutput();

// True when standard error goes to a terminal, where a progress line can be redrawn.
bool standardErrorIsTerminal();

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_CONSOLE_H
