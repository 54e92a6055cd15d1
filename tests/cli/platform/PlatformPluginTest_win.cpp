// Without a platform plugin that Qt can load, machine resolution names the plugin and
// the folders where Qt looked for it, not the display variables of X11.
#include "support/CliSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace orlabrix::test;

TEST(PlatformPlugin, MachineResolutionNamesTheMissingPluginAndWhereQtLooked)
{
    // A copy of the program whose qt.conf points Qt at an empty plugins folder: Qt
    // would otherwise find its own beside its libraries.
    const QString folder = workFolder() + QStringLiteral("/alone");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/empty")));
    const QString program = folder + QStringLiteral("/orlabrix.exe");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORLABRIX_CLI_PATH), program));
    writeFile(folder + QStringLiteral("/qt.conf"), "[Paths]\nPlugins=empty\n");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const QString pluginPath = workFolder() + QStringLiteral("/nothing-here");
    ASSERT_TRUE(QDir().mkpath(pluginPath)); // Qt leaves out a folder that is not there
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QDir::toNativeSeparators(pluginPath));

    QProcess process;
    process.setProcessEnvironment(environment);
    const CliRun run = runToEnd(process, program, {QStringLiteral("machine"), QStringLiteral("resolution")});
    EXPECT_EQ(run.exitCode, 1) << run.errors.constData();
    EXPECT_EQ(run.output, QByteArray());
    const QString said = QString::fromUtf8(run.errors);
    EXPECT_TRUE(
        said.startsWith(QStringLiteral("orlabrix: no screen is known: Qt's platform plugin qwindows could not "
                                       "be loaded; Qt looked for qwindows.dll in ")))
        << qPrintable(said);
    for (const QString& place : QStringList{pluginPath, folder + QStringLiteral("/empty"), folder})
        EXPECT_TRUE(said.contains(QDir::toNativeSeparators(place + QStringLiteral("/platforms")), Qt::CaseInsensitive))
            << qPrintable(place) << "\n"
            << qPrintable(said);
    EXPECT_FALSE(said.contains(QStringLiteral("DISPLAY"))) << qPrintable(said);
    EXPECT_TRUE(said.endsWith(QStringLiteral("or set QT_QPA_PLATFORM=offscreen for Qt's virtual screen\n")))
        << qPrintable(said);
}
