#include "core/Command.h"
#include "core/CommandLine.h"
#include "platform/Console.h"
#include "platform/Display.h"
#include "platform/Signals.h"
#include "platform/TimeZone.h"

#include <orlabrix/version.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

using namespace orlabrix::cli;

namespace {

// The command is chosen from the raw words, before any application object exists,
// because it decides which kind to create and how signals are taken.
CommandLine rawCommandLine(int argc, char* argv[], const CommandList& commands)
{
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    return parseCommandLine(commands, words);
}

std::unique_ptr<QCoreApplication> createApplication(int& argc, char* argv[], const CommandLine& line)
{
    if (line.command && line.command->wantsScreens && line.command->wantsScreens(line.invocation)
        && displayReachable()) {
        guardScreenQuery();
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace

int main(int argc, char* argv[])
{
    reserveStandardDescriptors();
    ignoreFileSizeLimitSignal();
    useSystemTimeZoneOnce();
    QCoreApplication::setOrganizationName(QStringLiteral("OrlaBrix"));
    QCoreApplication::setApplicationName(QStringLiteral("orlabrix"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORLABRIX_VERSION_STRING));
    useBinaryStandardStreams();
    const CommandList commands = allCommands();
    const CommandLine line = rawCommandLine(argc, argv, commands);
    // A command that changes a package must live to say so, reader or none.
    if (line.command && line.command->writesPackage)
        ignoreBrokenPipeSignal();
    // Before the application object, whose threads must inherit the blocked signals.
    if (line.command && line.command->cleansUpOnSignal)
        stopOnSignals();
    const std::unique_ptr<QCoreApplication> app = createApplication(argc, argv, line);
    const int status = runCommandLine(commands, QCoreApplication::arguments().mid(1), undecodableArguments(argc, argv));
    endAsSignalled();
    return status;
}
