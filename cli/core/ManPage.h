#ifndef ORLABRIX_CLI_MANPAGE_H
#define ORLABRIX_CLI_MANPAGE_H

#include "core/Command.h"

namespace orlabrix::cli {

// The orlabrix(1) manual page in roff, written from the same table as the help.
QString manPage(const CommandList& commands, const QString& version);

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_MANPAGE_H
