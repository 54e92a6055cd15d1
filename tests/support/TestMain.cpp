// The main of every test program. It replaces the user's world before Qt or the
// library can look at it: HOME, every XDG folder and the working directory point into
// a fresh temporary folder, removed when the process ends, so no test reaches the
// real user's folders and every cached path starts empty. On Windows the user's shell
// folders come from the registry, not from the environment; the wine prefix of
// scripts/test --windows makes them follow ORLABRIX_TEST_PROFILE, which points into the
// same temporary folder, and the main refuses to run the tests where that fails.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace {
QString g_sandboxRoot;

void setVariable(const char* name, const QString& value)
{
    qputenv(name, QFile::encodeName(value));
}
} // namespace

QString orlabrix::test::sandboxRoot()
{
    return g_sandboxRoot;
}

int main(int argc, char** argv)
{
    const QString systemTemp = QDir::tempPath();
    QTemporaryDir sandbox(systemTemp + QStringLiteral("/orlabrix-test-XXXXXX"));
    if (!sandbox.isValid()) {
        fprintf(stderr, "cannot create the test sandbox: %s\n", qPrintable(sandbox.errorString()));
        return 1;
    }
    g_sandboxRoot = QDir(sandbox.path()).canonicalPath();
    const QString home = g_sandboxRoot + QStringLiteral("/home");
    const QString runtime = g_sandboxRoot + QStringLiteral("/runtime");
    for (const QString& folder :
         QStringList{home, runtime, g_sandboxRoot + QStringLiteral("/work"), g_sandboxRoot + QStringLiteral("/etc-xdg"),
                     g_sandboxRoot + QStringLiteral("/usr-share")})
        QDir().mkpath(folder);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    setVariable("HOME", home);
    setVariable("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    setVariable("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    setVariable("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
    setVariable("XDG_STATE_HOME", home + QStringLiteral("/.local/state"));
    setVariable("XDG_RUNTIME_DIR", runtime);
    setVariable("XDG_CONFIG_DIRS", g_sandboxRoot + QStringLiteral("/etc-xdg"));
    setVariable("XDG_DATA_DIRS", g_sandboxRoot + QStringLiteral("/usr-share"));
    setVariable("TMPDIR", g_sandboxRoot);
    qputenv("QT_QPA_PLATFORM", "offscreen");
#if defined(Q_OS_WIN)
    const QString profile = orlabrix::test::profileFolder();
    QDir().mkpath(profile);
    for (const char* name : {"ORLABRIX_TEST_PROFILE", "USERPROFILE"})
        setVariable(name, QDir::toNativeSeparators(profile));
    setVariable("APPDATA", QDir::toNativeSeparators(profile + QStringLiteral("/AppData/Roaming")));
    setVariable("LOCALAPPDATA", QDir::toNativeSeparators(profile + QStringLiteral("/AppData/Local")));
    for (const char* name : {"TMP", "TEMP"})
        setVariable(name, QDir::toNativeSeparators(g_sandboxRoot));
    const QString localData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (localData != profile + QStringLiteral("/AppData/Local")) {
        fprintf(stderr,
                "the user's folders are not this process's own (the local application data folder is '%s'):"
                " run the tests in the wine prefix of scripts/test --windows\n",
                qPrintable(localData));
        return 1;
    }
#endif
    QDir::setCurrent(g_sandboxRoot + QStringLiteral("/work"));

    ::testing::InitGoogleTest(&argc, argv);

    QCoreApplication::setOrganizationName(QStringLiteral("OrlaBrix"));
    QCoreApplication::setApplicationName(QStringLiteral("orlabrix-tests"));
    std::unique_ptr<QCoreApplication> app;
#if defined(ORLABRIX_TEST_APP_gui)
    app = std::make_unique<QGuiApplication>(argc, argv);
#elif defined(ORLABRIX_TEST_APP_core)
    app = std::make_unique<QCoreApplication>(argc, argv);
#endif

    const int result = RUN_ALL_TESTS();
    app.reset();
    QDir::setCurrent(systemTemp);
    return result;
}
