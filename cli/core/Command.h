#ifndef ORLABRIX_CLI_COMMAND_H
#define ORLABRIX_CLI_COMMAND_H

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <string>
#include <utility>
#include <vector>

namespace orlabrix::cli {

// Exit codes of every command.
enum ExitCode : int
{
    ExitDone = 0,
    ExitFailed = 1, // the operation reported failure
    ExitUsage = 2,
    ExitChangedUnreported = 3, // the command changed the package, but its report could not be written
};

// An option of one command beyond those that every command takes (--json, --help).
struct Option
{
    QString name;        // with its dashes, e.g. "--text"
    QString help;        // one line for the help text
    bool hidden = false; // orlabrix's own, left out of the help
    QString value = {};  // what the word after it stands for, e.g. "N"; empty for an option without one
};

// The words after the command's own, split into options and arguments.
struct Invocation
{
    QStringList arguments;
    QStringList options; // as given, e.g. "--text"
    // The options that take a value, each as given with the word after it, in order.
    std::vector<std::pair<QString, QString>> values;

    // The arguments that the locale's encoding cannot carry, for a command that takes
    // them (Command::takesUndecodablePaths): each one's place in arguments, where it
    // is shown with those bytes as \xNN, and its bytes as given.
    std::vector<std::pair<int, QByteArray>> undecodable;

    bool has(const QString& option) const { return options.contains(option); }
    // The bytes of the argument at index where the locale's encoding cannot carry
    // them; empty for one that it can.
    QByteArray undecodableBytes(int index) const
    {
        for (const auto& [at, bytes] : undecodable) {
            if (at == index)
                return bytes;
        }
        return QByteArray();
    }
    // The values given to an option under any of its names ("-j, --jobs"), in order.
    QStringList valuesOf(const QString& names) const
    {
        const QStringList spellings = names.split(QStringLiteral(", "));
        QStringList found;
        for (const auto& [option, value] : values) {
            if (spellings.contains(option))
                found += value;
        }
        return found;
    }
};

// What a command gives back: its text for standard output, the same result as JSON
// fields, and for a failure the lines that say why.
struct Result
{
    int exitCode = ExitDone;
    QByteArray text;
    QJsonObject json;
    QStringList errors; // one line each, without the "orlabrix: " in front
    // The command changed the package: a report that cannot be written then makes the
    // status ExitChangedUnreported, since the failure's 1 would say it is unchanged.
    bool changedPackage = false;
};

struct Command
{
    QStringList words; // what selects the command, e.g. {"path", "app-data"}
    QString arguments; // how its arguments read in the help text, e.g. "PKG"
    QString summary;   // one line for the list of commands
    int minArguments;
    int maxArguments; // manyArguments for no limit
    Result (*run)(const Invocation& invocation);
    QString description = {}; // what it prints, in text and as JSON; paragraphs split by an empty line
    QString failure = {};     // when it exits 1
    QString example = {};     // one command line, without "orlabrix "
    std::vector<Option> options = {};
    // True where the command writes a package (and may exit ExitChangedUnreported): it
    // ignores SIGPIPE, so that a reader that goes away cannot end it once the package is
    // changed, nor while it is being changed.
    bool writesPackage = false;
    // True where the invocation must run under a QGuiApplication (if a display is reachable).
    bool (*wantsScreens)(const Invocation& invocation) = nullptr;
    bool hidden = false; // an internal mode of orlabrix itself, left out of the help
    // True where the command makes temporary files: a signal then stops its operation
    // through the cancellation flag, and the process ends once they are removed.
    bool cleansUpOnSignal = false;
    // True where the invocation's arguments are paths: each is then taken as the one
    // path that every command would read for it (see commandPath), or refused.
    bool (*takesPaths)(const Invocation& invocation) = nullptr;
    // True where a path argument that the locale's encoding cannot carry is the
    // command's to tell (Invocation::undecodable) rather than a usage error.
    bool takesUndecodablePaths = false;
};

// A word of the command line that the locale's encoding cannot carry unchanged: its
// place among the words after the program's name, and its bytes.
struct UndecodableWord
{
    int word = 0;
    QByteArray bytes;
};

// For takesPaths: every argument is a path.
inline bool argumentsArePaths(const Invocation&)
{
    return true;
}

constexpr int manyArguments = 1 << 20;

using CommandList = std::vector<Command>;

// Each group of commands lives in a file of its own and lists itself here.
CommandList pathCommands();
CommandList packageCommands();
CommandList checkCommands();
CommandList cipherCommands();
CommandList urlCommands();
CommandList machineCommands();

// Every command, in the order of the help text.
CommandList allCommands();

// The arguments as the help shows them, e.g. "path download FIRST SECOND NAME EXT".
QString synopsis(const Command& command);

// Results for the commands to build on.
Result succeeded(const QByteArray& text, const QJsonObject& json);
Result failed(const QString& message, const QJsonObject& json = {});
Result usageFailure(const QString& message); // exit 2: an argument the command cannot take

// A line of text as UTF-8 with its line end, its control characters written as \xNN
// (withControlsEscaped): whatever names or the library's words it holds, it stays one
// line and cannot command the terminal.
QByteArray line(const QString& text);

// A value for JSON; a path or text that is empty becomes null.
QJsonValue jsonText(const QString& text);

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_COMMAND_H
