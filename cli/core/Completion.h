#ifndef ORLABRIX_CLI_COMPLETION_H
#define ORLABRIX_CLI_COMPLETION_H

#include "core/Command.h"

namespace orlabrix::cli {

// A bash completion script for orlabrix: the command words, each command's options,
// and file names where a command takes files.
QString bashCompletion(const CommandList& commands);

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_COMPLETION_H
