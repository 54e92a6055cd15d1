#include "Command.h"

#include <orlabrix/HardwareUtils.h>

namespace orlabrix::cli {

namespace {

void printFact(const QString& label, const std::wstring& value)
{
    printLine(QStringLiteral("%1: %2").arg(label, value.empty() ? QStringLiteral("unknown")
                                                                : QString::fromStdWString(value)));
}

// Unknown facts are not failures: a machine without an installed platform has no
// device id, and one without a display has no resolution.
int machine(const QStringList&)
{
    printFact(QStringLiteral("device id"), HardwareUtils::GetDeviceId());
    printFact(QStringLiteral("operating system"), HardwareUtils::GetOperationSystem());
    printFact(QStringLiteral("resolution"), HardwareUtils::GetResolution());
    return ExitDone;
}

} // namespace

CommandList machineCommands()
{
    Command command{{QStringLiteral("machine")}, QString(),
                    QStringLiteral("print the device id, operating system and screen resolution"), 0, 0,
                    &machine};
    command.wantsScreens = true;
    return {command};
}

} // namespace orlabrix::cli
