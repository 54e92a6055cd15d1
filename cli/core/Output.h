#ifndef ORLABRIX_CLI_OUTPUT_H
#define ORLABRIX_CLI_OUTPUT_H

#include "core/Command.h"

namespace orlabrix::cli {

// How a result reaches the user.
enum class Format
{
    Text,
    Json
};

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

// The system's words for an errno value, in the locale's encoding.
QString systemMessage(int error);

// Writes bytes to standard output and flushes them, so that a full disk or a closed
// descriptor shows at once. Empty where they are written; else the line that says why
// not, "cannot write to standard output: ...".
QString writeStandardOutput(const QByteArray& bytes);

// Text with its control characters (C0, DEL and C1) written as \xNN, so that a name
// from a package or a file system keeps its line and cannot command the terminal.
QString withControlsEscaped(const QString& text);

// A name inside a message, quoted, with control characters written as \xNN.
QString quoted(const QString& name);

// A name that the file system holds as bytes not valid in the locale's encoding, its
// bytes outside printable ASCII written as \xNN.
QString withBytesEscaped(const QByteArray& raw);

// A path that the file system holds as these bytes, each folder or file name that is
// valid in the locale's encoding as its text, the others with withBytesEscaped.
QString withUndecodableEscaped(const QByteArray& path);

// Bytes in JSON, two lowercase hex digits a byte.
QString hexBytes(const QByteArray& bytes);

// One compact JSON object and its line end, DEL and the C1 characters written as
// \u007f and \u0080 to \u009f as the C0 ones are: JSON allows them raw, but a terminal
// that shows the line would act on them.
QByteArray jsonLine(const QJsonObject& object);

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_OUTPUT_H
