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

TEST(MachineCommand, ReportsTheStoredIdAndTheChosenPlatformsScreens)
{
    writeFile(systemConfigFolder() + QStringLiteral("/Mirava/Lumo/2.0.conf"), "guid={machine-id}\n");
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const CliRun run = runCli({QStringLiteral("machine")}, environment);
    EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
    EXPECT_EQ(run.output, expectedOutput("{machine-id}", "800x600"));
}

TEST(MachineCommand, TakesNoArguments)
{
    EXPECT_EQ(runCli({QStringLiteral("machine"), QStringLiteral("extra")}, withoutDisplay()).exitCode, 2);
}
