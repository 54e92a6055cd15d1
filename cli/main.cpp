#include "Command.h"
#include "Console.h"
#include "Display.h"

#include <orlabrix/version.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <iterator>
#include <memory>

using namespace orlabrix::cli;

namespace {

CommandList allCommands()
{
    CommandList commands;
    for (CommandList (*group)() : {&pathCommands, &packageCommands, &cipherCommands, &urlCommands, &machineCommands}) {
        CommandList more = group();
        commands.insert(commands.end(), more.begin(), more.end());
    }
    return commands;
}

QString synopsis(const Command& command)
{
    QString text = command.words.join(QLatin1Char(' '));
    if (!command.arguments.isEmpty())
        text += QLatin1Char(' ') + command.arguments;
    return text;
}

void printHelp(const CommandList& allCommands)
{
    CommandList commands;
    std::copy_if(allCommands.begin(), allCommands.end(), std::back_inserter(commands),
                 [](const Command& command) { return !command.hidden; });
    QString text = QStringLiteral(
        "Usage: orlabrix COMMAND [ARGUMENT...]\n"
        "Inspect and mend component packages and the component library's local folders.\n"
        "\n"
        "Commands:\n");
    int width = 0;
    for (const Command& command : commands)
        width = std::max(width, synopsis(command).size());
    for (const Command& command : commands)
        text += QStringLiteral("  %1  %2\n").arg(synopsis(command), -width).arg(command.summary);
    text += QStringLiteral(
        "\n"
        "Options:\n"
        "  -h, --help     show this help and exit\n"
        "  -V, --version  show the version and exit\n"
        "\n"
        "Exit status: 0 done, 1 the operation reported failure, 2 usage error.");
    printLine(text);
}

// The command whose words begin the argument list, the longest match winning.
const Command* findCommand(const CommandList& commands, const QStringList& arguments)
{
    const Command* found = nullptr;
    for (const Command& command : commands) {
        if (command.words.size() > arguments.size())
            continue;
        if (!std::equal(command.words.begin(), command.words.end(), arguments.begin()))
            continue;
        if (!found || command.words.size() > found->words.size())
            found = &command;
    }
    return found;
}

// The command is chosen from the raw words, before any application object exists,
// because it decides which kind to create.
std::unique_ptr<QCoreApplication> createApplication(int& argc, char* argv[], const CommandList& commands)
{
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    const Command* command = findCommand(commands, words);
    if (command && command->wantsScreens && displayReachable()) {
        guardScreenQuery();
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setOrganizationName(QStringLiteral("OrlaBrix"));
    QCoreApplication::setApplicationName(QStringLiteral("orlabrix"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORLABRIX_VERSION_STRING));
    useBinaryStandardOutput();
    const CommandList commands = allCommands();
    const std::unique_ptr<QCoreApplication> app = createApplication(argc, argv, commands);

    QStringList arguments = QCoreApplication::arguments().mid(1);

    if (arguments.isEmpty())
        return usageError(QStringLiteral("no command given"));
    const QString& first = arguments.constFirst();
    if (first == QLatin1String("-h") || first == QLatin1String("--help")) {
        printHelp(commands);
        return ExitDone;
    }
    if (first == QLatin1String("-V") || first == QLatin1String("--version")) {
        printLine(QStringLiteral("orlabrix %1").arg(QCoreApplication::applicationVersion()));
        return ExitDone;
    }

    const Command* command = findCommand(commands, arguments);
    if (!command)
        return usageError(QStringLiteral("unknown command '%1'").arg(arguments.join(QLatin1Char(' '))));
    arguments = arguments.mid(command->words.size());
    if (arguments.size() < command->minArguments || arguments.size() > command->maxArguments)
        return usageError(QStringLiteral("usage: orlabrix %1").arg(synopsis(*command)));
    return command->run(arguments);
}
