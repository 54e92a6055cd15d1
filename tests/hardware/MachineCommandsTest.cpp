#include "support/CliSupport.h"

#include <gtest/gtest.h>

#include <QSysInfo>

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

} // namespace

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
    EXPECT_EQ(screens.errors, QByteArray("orlabrix: no screen is known\n"));
}

TEST(MachineCommand, ResolutionAloneUnderAChosenPlatform)
{
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const CliRun run = runCli({QStringLiteral("machine"), QStringLiteral("resolution")}, environment);
    EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
    EXPECT_EQ(run.output, QByteArray("800x600\n"));
}

// Each platform reports its own screen: offscreen one of 800x600, minimal one of 240x320.
TEST(MachineCommand, ReportsTheStoredIdAndTheChosenPlatformsScreens)
{
    writeFile(systemConfigFolder() + QStringLiteral("/Mirava/Lumo/2.0.conf"), "guid={machine-id}\n");
    const struct
    {
        const char* platform;
        const char* resolution;
    } cases[] = {{"offscreen", "800x600"}, {"minimal", "240x320"}};
    for (const auto& c : cases) {
        QProcessEnvironment environment = withoutDisplay();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.platform));
        const CliRun run = runCli({QStringLiteral("machine")}, environment);
        EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
        EXPECT_EQ(run.output, expectedOutput("{machine-id}", c.resolution)) << c.platform;
    }
}

TEST(MachineCommand, TakesNoArguments)
{
    EXPECT_EQ(runCli({QStringLiteral("machine"), QStringLiteral("extra")}, withoutDisplay()).exitCode, 2);
}
