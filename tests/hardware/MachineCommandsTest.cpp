#include "hardware/DeviceIdStore.h"
#include "support/CliSupport.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTcpServer>

#include <string>

using namespace orlabrix::test;

namespace {

// No display and no platform chosen.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name :
         {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM")})
        environment.remove(name);
    return environment;
}

QByteArray expectedOutput(const char* deviceId, const char* resolution)
{
    return QByteArray("device id: ") + deviceId + "\noperating system: " + QSysInfo::prettyProductName().toUtf8()
           + "\nresolution: " + resolution + "\n";
}

// Runs orlabrix as runCli does, but gives up after limitMs, failing the test.
CliRun runCliWithin(const QStringList& arguments, const QProcessEnvironment& environment, int limitMs)
{
    CliRun run;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ORLABRIX_CLI_PATH), arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(limitMs)) {
        ADD_FAILURE() << "orlabrix " << qPrintable(arguments.join(QLatin1Char(' '))) << " still runs after " << limitMs
                      << " ms";
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

// Generous against the few seconds that the commands allow the windowing system.
constexpr int commandLimitMs = 20000;

const QStringList resolutionCommand{QStringLiteral("machine"), QStringLiteral("resolution")};

// What the failures say: why the screens are unknown, and what to do about it.
const char* const noDisplayGiven =
    "orlabrix: no screen is known: no display is given; point DISPLAY at a running X server, or set "
    "QT_QPA_PLATFORM=offscreen for Qt's virtual screen\n";
const char* const noWindowingSystem =
    "orlabrix: no screen is known: the windowing system cannot be reached; check DISPLAY, WAYLAND_DISPLAY and "
    "QT_QPA_PLATFORM, or set QT_QPA_PLATFORM=offscreen for Qt's virtual screen\n";

} // namespace

// DISPLAY and WAYLAND_DISPLAY lead to the screens on Unix; Windows' own platform
// needs neither and always has a screen.
#if !defined(Q_OS_WIN)
TEST(MachineCommand, WithoutADisplayTheResolutionIsUnknown)
{
    const CliRun run = runCli({QStringLiteral("machine")}, withoutDisplay());
    EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
    EXPECT_EQ(run.output, expectedOutput("unknown", "unknown"));
}

// Qt aborts when the display it is sent to cannot be reached; the command must not.
TEST(MachineCommand, AnUnreachableDisplayLeavesTheResolutionUnknown)
{
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
    const CliRun run = runCli({QStringLiteral("machine")}, environment);
    EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
    EXPECT_EQ(run.output, expectedOutput("unknown", "unknown"));

    const CliRun screens = runCli({QStringLiteral("machine"), QStringLiteral("resolution")}, withoutDisplay());
    EXPECT_EQ(screens.exitCode, 1);
    EXPECT_TRUE(screens.output.isEmpty());
    EXPECT_EQ(screens.errors, QByteArray(noDisplayGiven));
}

#else
TEST(MachineCommand, WindowsOwnPlatformReportsItsScreens)
{
    const CliRun screens = runCli(resolutionCommand, withoutDisplay());
    EXPECT_EQ(screens.exitCode, 0) << screens.errors.constData();
    const QString resolution = QString::fromUtf8(screens.output).trimmed();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[1-9][0-9]*x[1-9][0-9]*(,[1-9][0-9]*x[1-9][0-9]*)*$"))
                    .match(resolution)
                    .hasMatch())
        << screens.output.constData();
    const CliRun run = runCli({QStringLiteral("machine")}, withoutDisplay());
    EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
    EXPECT_EQ(run.output, expectedOutput("unknown", resolution.toUtf8().constData()));
}
#endif

TEST(MachineCommand, ResolutionAloneUnderAChosenPlatform)
{
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const CliRun run = runCli({QStringLiteral("machine"), QStringLiteral("resolution")}, environment);
    EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
    EXPECT_EQ(run.output, QByteArray(offscreenResolution()) + '\n');
}

// Each platform reports its own screen: offscreen one of 800x600 (800x800 in Qt 6),
// minimal one of 240x320.
TEST(MachineCommand, ReportsTheStoredIdAndTheChosenPlatformsScreens)
{
    DeviceIdStore store;
    store.put(DeviceIdStore::Native, QStringLiteral("guid"), QStringLiteral("{machine-id}"));
    const struct
    {
        const char* platform;
        const char* resolution;
    } cases[] = {{"offscreen", offscreenResolution()}, {"minimal", "240x320"}};
    for (const auto& c : cases) {
        QProcessEnvironment environment = withoutDisplay();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.platform));
        const CliRun run = runCli({QStringLiteral("machine")}, environment);
        EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
        EXPECT_EQ(run.output, expectedOutput("{machine-id}", c.resolution)) << c.platform;
    }
}

// The mode in which the child asks for the screens is orlabrix's own, not the user's.
TEST(MachineCommand, HelpListsTheCommandsButNotTheChildsMode)
{
    const CliRun help = runCli({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.output.contains("  machine resolution ")) << help.output.constData();
    EXPECT_FALSE(help.output.contains("--in-process")) << help.output.constData();
}

TEST(MachineCommand, TakesNoArguments)
{
    EXPECT_EQ(runCli({QStringLiteral("machine"), QStringLiteral("extra")}, withoutDisplay()).exitCode, 2);
}

// Qt aborts when it cannot load or connect its platform; the commands exit 1 and 0.
TEST(MachineCommand, AnUnreachableWindowingSystemMeansNoScreenNeverASignal)
{
    const struct
    {
        const char* variable;
        const char* value;
    } cases[] = {
#if !defined(Q_OS_WIN)
        {"DISPLAY", ":97"},                // no X server there
        {"WAYLAND_DISPLAY", "wayland-97"}, // no compositor, and Qt has no Wayland plugin
#endif
        {"QT_QPA_PLATFORM", "bogus"}, // no such plugin
        {"QT_QPA_PLATFORM", "xcb"},   // X chosen, with no DISPLAY
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment = withoutDisplay();
        environment.insert(QString::fromLatin1(c.variable), QString::fromLatin1(c.value));
        const std::string label = std::string(c.variable) + "=" + c.value;

        const CliRun screens = runCliWithin(resolutionCommand, environment, commandLimitMs);
        EXPECT_EQ(screens.exitCode, 1) << label;
        EXPECT_TRUE(screens.output.isEmpty()) << label;
#if defined(Q_OS_WIN)
        // No display server to check: the plugin that did not load is named.
        const QString said = QString::fromUtf8(screens.errors);
        const QString plugin = QStringLiteral("q") + QLatin1String(c.value);
        EXPECT_TRUE(said.startsWith(QStringLiteral("orlabrix: no screen is known: Qt's platform plugin %1 could not be "
                                                   "loaded; Qt looked for %1.dll in ")
                                        .arg(plugin)))
            << label << qPrintable(said);
        EXPECT_FALSE(said.contains(QStringLiteral("DISPLAY"))) << label;
#else
        EXPECT_EQ(screens.errors.toStdString(), noWindowingSystem) << label;
#endif

        const CliRun machine = runCliWithin({QStringLiteral("machine")}, environment, commandLimitMs);
        EXPECT_EQ(machine.exitCode, 0) << label << machine.errors.constData();
        EXPECT_EQ(machine.output.toStdString(), expectedOutput("unknown", "unknown").toStdString()) << label;

        // The internal mode that both start as their child fails the same way.
        const CliRun child =
            runCliWithin(resolutionCommand + QStringList{QStringLiteral("--in-process")}, environment, commandLimitMs);
        EXPECT_EQ(child.exitCode, 1) << label;
        EXPECT_TRUE(child.output.isEmpty()) << label;
    }
}

#if !defined(Q_OS_WIN)
// An X server that takes the connection and never answers: a listening socket that
// nobody accepts from, at 127.0.0.1:6000+n, which is where DISPLAY=127.0.0.1:n leads.
TEST(MachineCommand, ADisplayThatNeverAnswersIsGivenUpOnSoon)
{
    QTcpServer server;
    int display = -1;
    for (int n = 90; n < 190 && display < 0; ++n) {
        if (server.listen(QHostAddress::LocalHost, static_cast<quint16>(6000 + n)))
            display = n;
    }
    ASSERT_GE(display, 0) << "no free port for a silent X server";
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral("127.0.0.1:%1").arg(display));

    const CliRun screens = runCliWithin(resolutionCommand, environment, commandLimitMs);
    EXPECT_EQ(screens.exitCode, 1);
    EXPECT_TRUE(screens.output.isEmpty());
    EXPECT_EQ(screens.errors.toStdString(),
              "orlabrix: no screen is known: the display did not answer within 5 seconds; check DISPLAY, or set "
              "QT_QPA_PLATFORM=offscreen for Qt's virtual screen\n");

    const CliRun machine = runCliWithin({QStringLiteral("machine")}, environment, commandLimitMs);
    EXPECT_EQ(machine.exitCode, 0) << machine.errors.constData();
    EXPECT_EQ(machine.output.toStdString(), expectedOutput("unknown", "unknown").toStdString());
}

// The success path through a real X server, where one is installed. Xvfb picks a free
// display itself and writes its number to standard output once it listens.
TEST(MachineCommand, ReportsTheScreensOfAnXServer)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed; the screens of an X server are not checked";
    QProcess server;
    server.start(xvfb,
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                  QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24")});
    QByteArray number;
    while (!number.contains('\n') && server.waitForReadyRead(10000))
        number += server.readAllStandardOutput();
    ASSERT_TRUE(number.contains('\n')) << "Xvfb did not start: " << server.readAllStandardError().constData();
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(QString::fromLatin1(number.trimmed())));

    const CliRun screens = runCliWithin(resolutionCommand, environment, commandLimitMs);
    EXPECT_EQ(screens.exitCode, 0) << screens.errors.constData();
    EXPECT_EQ(screens.output.toStdString(), "1024x768\n");

    const CliRun machine = runCliWithin({QStringLiteral("machine")}, environment, commandLimitMs);
    EXPECT_EQ(machine.exitCode, 0) << machine.errors.constData();
    EXPECT_EQ(machine.output.toStdString(), expectedOutput("unknown", "1024x768").toStdString());

    server.terminate();
    if (!server.waitForFinished(10000)) {
        server.kill();
        server.waitForFinished();
    }
}
#endif // !Q_OS_WIN
