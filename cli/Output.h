#ifndef ORLABRIX_CLI_OUTPUT_H
#define ORLABRIX_CLI_OUTPUT_H

#include "Command.h"

namespace orlabrix::cli {

// How a result reaches the user.
enum class Format { Text, Json };

// Writes a command's result and returns its exit status. As text: the text on
// standard output, each error as "orlabrix: ..." on standard error, and after a usage
// error a line naming the help to read (helpCommand, e.g. "orlabrix category --help").
// As JSON: one object on standard output, the result's fields with any errors joined
// in "error", and nothing on standard error. A write to standard output that fails
// makes the status of a success 1, and adds one line on standard error; after a
// result that changed the package, the status is ExitChangedUnreported and the line
// says that the package was updated. After a signal that stopped the command, nothing
// is written.
int deliver(const Result& result, Format format, const QString& helpCommand);

// A name inside a message, quoted, with control characters written as \xNN so that
// the message stays one line.
QString quoted(const QString& name);

// A name that the file system holds as bytes not valid in the locale's encoding, its
// bytes outside ASCII written as \xNN.
QString withBytesEscaped(const QByteArray& raw);

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_OUTPUT_H
