#include "core/Command.h"
#include "platform/Display.h"

#include <orlabrix/HardwareUtils.h>

#include <QCoreApplication>
#include <QProcess>

namespace orlabrix::cli {

namespace {

const QString inProcessFlag = QStringLiteral("--in-process");

QByteArray factLine(const QString& label, const QString& value)
{
    return line(QStringLiteral("%1: %2").arg(label, value.isEmpty() ? QStringLiteral("unknown") : value));
}

bool screensInThisProcess(const Invocation& invocation)
{
    return invocation.has(inProcessFlag);
}

// The child's side: runs under a QGuiApplication guarded by guardScreenQuery (see
// main); prints nothing and fails without screens.
Result screensInProcess()
{
    const QString text = QString::fromStdWString(HardwareUtils::GetResolution());
    if (text.isEmpty())
        return failed(QStringLiteral("no screen is known"));
    return succeeded(line(text), {{QStringLiteral("resolution"), text}});
}

struct Screens
{
    QString text;   // empty when no screen is known
    QString whyNot; // for the user, when text is empty
};

// What a user can do about screens that cannot be asked for.
const QString offscreenHint = QStringLiteral("or set QT_QPA_PLATFORM=offscreen for Qt's virtual screen");

// Qt aborts the process when its windowing system cannot be reached (a DISPLAY that
// names a dead X server, a platform plugin that does not load), and waits without end
// on a server that takes the connection and never answers. So the screens are asked
// for in a child process of our own, given a short time: a child that dies, fails or
// runs out of time leaves the screens unknown.
Screens screensFromChild()
{
    const QString noScreen = QStringLiteral("no screen is known: ");
    if (!displayReachable())
        return {QString(), noScreen + QStringLiteral("no display is given; point DISPLAY at a running X server, ")
                               + offscreenHint};
    const QString unreachable = noScreen + windowingSystemUnreachable() + QStringLiteral(", ") + offscreenHint;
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
            return {QString(),
                    noScreen + windowingSystemSilent(screenQueryLimitMs / 1000) + QStringLiteral(", ") + offscreenHint};
        return {QString(), unreachable};
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != ExitDone)
        return {QString(), unreachable};
    const QString text = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    return {text, text.isEmpty() ? noScreen + QStringLiteral("the windowing system reports none") : QString()};
}

Result resolution(const Invocation& invocation)
{
    if (screensInThisProcess(invocation))
        return screensInProcess();
    const Screens screens = screensFromChild();
    if (screens.text.isEmpty())
        return failed(screens.whyNot, {{QStringLiteral("resolution"), QJsonValue(QJsonValue::Null)}});
    return succeeded(line(screens.text), {{QStringLiteral("resolution"), screens.text}});
}

// Unknown facts are not failures: a machine without an installed platform has no
// device id, and one without a display has no resolution.
Result machine(const Invocation&)
{
    const QString deviceId = QString::fromStdWString(HardwareUtils::GetDeviceId());
    const QString system = QString::fromStdWString(HardwareUtils::GetOperationSystem());
    const QString screens = screensFromChild().text;
    return succeeded(factLine(QStringLiteral("device id"), deviceId)
                         + factLine(QStringLiteral("operating system"), system)
                         + factLine(QStringLiteral("resolution"), screens),
                     {{QStringLiteral("deviceId"), jsonText(deviceId)},
                      {QStringLiteral("operatingSystem"), jsonText(system)},
                      {QStringLiteral("resolution"), jsonText(screens)}});
}

} // namespace

CommandList machineCommands()
{
    Command screens{{QStringLiteral("machine"), QStringLiteral("resolution")},
                    QString(),
                    QStringLiteral("print the screen resolutions (WxH, joined by \",\")"),
                    0,
                    0,
                    &resolution,
                    QStringLiteral("Asks the windowing system (X11, or the platform that QT_QPA_PLATFORM names) "
                                   "for the screens, giving it %1 seconds.\n\n"
                                   "JSON: {\"resolution\": the resolutions}.")
                        .arg(screenQueryLimitMs / 1000),
                    QStringLiteral("no screen is known: no display, or one that does not answer "
                                   "(QT_QPA_PLATFORM=offscreen gives Qt's virtual screen)"),
                    QStringLiteral("machine resolution"),
                    // The child process that asks for the screens; see screensFromChild.
                    {{inProcessFlag, QStringLiteral("ask in this process"), true}}};
    screens.wantsScreens = &screensInThisProcess;
    return {
        {{QStringLiteral("machine")},
         QString(),
         QStringLiteral("print device id, operating system, resolution"),
         0,
         0,
         &machine,
         QStringLiteral("Prints three lines, \"device id: \", \"operating system: \" and \"resolution: \", "
                        "each followed by its value or \"unknown\". An unknown value is not a failure: a "
                        "machine without the client installed has no device id, one without a display no "
                        "resolution.\n\n"
                        "JSON: {\"deviceId\", \"operatingSystem\", \"resolution\"}, null where unknown."),
         QString(),
         QStringLiteral("machine")},
        screens,
    };
}

} // namespace orlabrix::cli
