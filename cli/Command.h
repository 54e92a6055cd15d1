#ifndef ORLABRIX_CLI_COMMAND_H
#define ORLABRIX_CLI_COMMAND_H

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace orlabrix::cli {

// Exit codes of every command.
enum ExitCode : int {
    ExitDone = 0,
    ExitFailed = 1, // the operation reported failure
    ExitUsage = 2,
};

struct Command
{
    QStringList words;   // what selects the command, e.g. {"path", "app-data"}
    QString arguments;   // how its arguments read in the help text, e.g. "PKG"
    QString summary;     // one line for the help text
    int minArguments;
    int maxArguments;
    int (*run)(const QStringList& arguments);
    bool wantsScreens = false; // runs under a QGuiApplication where a display is reachable
    bool hidden = false;       // an internal mode of orlabrix itself, left out of the help
};

using CommandList = std::vector<Command>;

// Each group of commands lives in a file of its own and lists itself here.
CommandList pathCommands();
CommandList packageCommands();
CommandList cipherCommands();
CommandList urlCommands();
CommandList machineCommands();

// Output helpers: text goes out as UTF-8, errors as one line on stderr.
void printLine(const QString& text);
void printLine(const std::wstring& text);
void printBytes(const QByteArray& bytes);
int failure(const QString& message);    // prints "orlabrix: message", returns ExitFailed
// Prints value as a line, or fails with whyNot when the operation gave nothing.
int printOrFail(const std::wstring& value, const QString& whyNot);
int usageError(const QString& message); // prints the message and a hint, returns ExitUsage

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_COMMAND_H
