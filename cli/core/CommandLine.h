#ifndef ORLABRIX_CLI_COMMANDLINE_H
#define ORLABRIX_CLI_COMMANDLINE_H

#include "core/Command.h"

namespace orlabrix::cli {

// The words of a command line, taken apart: options (a word that starts with "-",
// other than "-" and a minus sign with digits) wherever they stand before "--", the
// command as the longest run of command words at the front of what is left, and the
// rest as its arguments. The options before the first word may also be orlabrix's
// own, as git takes its own before the command: orlabrix -V category.
struct CommandLine
{
    const Command* command = nullptr; // none when the words name no command
    QStringList words;                // every word that is not an option, in order
    std::vector<int> wordPlaces;      // of each of words, its place in the words given
    QStringList leadingOptions;       // the options before the first word
    Invocation invocation;            // the options, and the words after the command's
};

CommandLine parseCommandLine(const CommandList& commands, const QStringList& words);

// Runs the command line: help, version, usage errors and the command itself.
// undecodable names the words that could not be taken unchanged: a usage error, but
// for the path arguments of a command that takes them (Command::takesUndecodablePaths).
int runCommandLine(const CommandList& commands, const QStringList& words,
                   const std::vector<UndecodableWord>& undecodable = {});

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_COMMANDLINE_H
