#include "Command.h"
#include "Display.h"

#include <orlabrix/HardwareUtils.h>

#include <QCoreApplication>
#include <QProcess>

namespace orlabrix::cli {

namespace {

const QString inProcessFlag = QStringLiteral("--in-process");

void printFact(const QString& label, const QString& value)
{
    printLine(QStringLiteral("%1: %2").arg(label, value.isEmpty() ? QStringLiteral("unknown") : value));
}

// The child's side: runs under a QGuiApplication guarded by guardScreenQuery (see
// main); prints nothing and fails without screens.
int screensInProcess(const QStringList&)
{
    const std::wstring text = HardwareUtils::GetResolution();
    return printOrFail(text, QStringLiteral("no screen is known"));
}

struct Screens
{
    QString text;   // empty when no screen is known
    QString whyNot; // for the user, when text is empty
};

// Qt aborts the process when its windowing system cannot be reached (a DISPLAY that
// names a dead X server, a platform plugin that does not load), and waits without end
// on a server that takes the connection and never answers. So the screens are asked
// for in a child process of our own, given a short time: a child that dies, fails or
// runs out of time leaves the screens unknown.
Screens screensFromChild()
{
    const QString noScreen = QStringLiteral("no screen is known");
    if (!displayReachable())
        return {QString(), noScreen};
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardInputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("machine"), QStringLiteral("resolution"), inProcessFlag});
    if (!child.waitForFinished(screenQueryLimitMs)) {
        const bool timedOut = child.state() != QProcess::NotRunning;
        child.kill();
        child.waitForFinished();
        if (timedOut)
            return {QString(), noScreen + QStringLiteral(" (the display did not answer within %1 seconds)")
                                              .arg(screenQueryLimitMs / 1000)};
        return {QString(), noScreen};
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != ExitDone)
        return {QString(), noScreen};
    const QString text = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    return {text, text.isEmpty() ? noScreen : QString()};
}

int resolution(const QStringList&)
{
    const Screens screens = screensFromChild();
    return printOrFail(screens.text.toStdWString(), screens.whyNot);
}

// Unknown facts are not failures: a machine without an installed platform has no
// device id, and one without a display has no resolution.
int machine(const QStringList&)
{
    printFact(QStringLiteral("device id"), QString::fromStdWString(HardwareUtils::GetDeviceId()));
    printFact(QStringLiteral("operating system"), QString::fromStdWString(HardwareUtils::GetOperationSystem()));
    printFact(QStringLiteral("resolution"), screensFromChild().text);
    return ExitDone;
}

} // namespace

CommandList machineCommands()
{
    Command inProcess{{QStringLiteral("machine"), QStringLiteral("resolution"), inProcessFlag}, QString(),
                      QStringLiteral("ask the windowing system for the screens in this process"), 0, 0,
                      &screensInProcess};
    inProcess.wantsScreens = true;
    inProcess.hidden = true;
    return {
        {{QStringLiteral("machine")}, QString(),
         QStringLiteral("print the device id, operating system and screen resolution"), 0, 0, &machine},
        {{QStringLiteral("machine"), QStringLiteral("resolution")}, QString(),
         QStringLiteral("print the screen resolutions (WxH, joined by \",\")"), 0, 0, &resolution},
        inProcess,
    };
}

} // namespace orlabrix::cli
