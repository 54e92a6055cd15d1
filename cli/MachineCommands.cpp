#include "Command.h"
#include "Display.h"

#include <orlabrix/HardwareUtils.h>

#include <QCoreApplication>
#include <QProcess>

namespace orlabrix::cli {

namespace {

void printFact(const QString& label, const QString& value)
{
    printLine(QStringLiteral("%1: %2").arg(label, value.isEmpty() ? QStringLiteral("unknown") : value));
}

// Runs under a QGuiApplication (see main); prints nothing and fails without screens.
int resolution(const QStringList&)
{
    const std::wstring text = HardwareUtils::GetResolution();
    return printOrFail(text, QStringLiteral("no screen is known"));
}

// Qt aborts the process when its windowing system cannot be reached (a DISPLAY that
// names a dead X server, a refused connection), so the screens are asked for in a
// child process of our own, and a child that dies leaves the resolution unknown.
QString screensFromChild()
{
    if (!displayReachable())
        return QString();
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("machine"), QStringLiteral("resolution")});
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished();
        return QString();
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != ExitDone)
        return QString();
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
}

// Unknown facts are not failures: a machine without an installed platform has no
// device id, and one without a display has no resolution.
int machine(const QStringList&)
{
    printFact(QStringLiteral("device id"), QString::fromStdWString(HardwareUtils::GetDeviceId()));
    printFact(QStringLiteral("operating system"), QString::fromStdWString(HardwareUtils::GetOperationSystem()));
    printFact(QStringLiteral("resolution"), screensFromChild());
    return ExitDone;
}

} // namespace

CommandList machineCommands()
{
    Command screens{{QStringLiteral("machine"), QStringLiteral("resolution")}, QString(),
                    QStringLiteral("print the screen resolutions (WxH, joined by \",\")"), 0, 0, &resolution};
    screens.wantsScreens = true;
    return {
        {{QStringLiteral("machine")}, QString(),
         QStringLiteral("print the device id, operating system and screen resolution"), 0, 0, &machine},
        screens,
    };
}

} // namespace orlabrix::cli
