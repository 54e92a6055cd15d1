#ifndef ORLABRIX_CLI_HELP_H
#define ORLABRIX_CLI_HELP_H

#include "core/Command.h"

namespace orlabrix::cli {

// The options that every command takes, beside its own.
std::vector<Option> commonOptions();
// The options of orlabrix without a command.
std::vector<Option> programOptions();

// The commands whose words begin with words (all when it is empty), hidden ones left out.
CommandList commandsUnder(const CommandList& commands, const QStringList& words);

// The three help texts, each ending in a line end: orlabrix --help, orlabrix COMMAND
// --help, and the list of the commands below a group of words such as "path".
QString overviewHelp(const CommandList& commands);
QString commandHelp(const Command& command);
QString groupHelp(const CommandList& commands, const QStringList& words);

// What exit status 3 (ExitChangedUnreported) says, and the commands that can give it,
// as "a, b" (those that write a package).
QString changedUnreportedStatus();
QString commandsThatChangePackages(const CommandList& commands);

// What a user may want to know about every command: how output failures and JSON work.
QStringList generalNotes();
// The description of the program, for the help and the man page.
QString programSummary();

// The help command, which prints the texts above.
CommandList helpCommands();

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_HELP_H
