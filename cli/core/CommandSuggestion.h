#ifndef ORLABRIX_CLI_COMMANDSUGGESTION_H
#define ORLABRIX_CLI_COMMANDSUGGESTION_H

#include "core/Command.h"

namespace orlabrix::cli {

// What to say of words that name no command: the words up to the first one that fits
// no command ("unknown command 'path nowhere'"), and the commands that word comes
// close to, where there are any ("did you mean 'path download'?"). Close means that
// it begins the command's word, or is a few typing slips away from it.
QString unknownCommandMessage(const CommandList& commands, const QStringList& words);

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_COMMANDSUGGESTION_H
