#include "support/CliSupport.h"
#include "support/PathUtilsTestAccess.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace orlabrix;
using namespace orlabrix::test;

namespace {

QString words(const QStringList& arguments)
{
    return arguments.join(QLatin1Char(' '));
}

} // namespace

TEST(PathCommands, PrintThePaths)
{
    const QString components = qt(PathUtilsTestAccess::componentCacheFolder());
    const QString thumbnails = qt(PathUtilsTestAccess::thumbnailCacheFolder());
    const QString editing = qt(PathUtilsTestAccess::componentEditingFolder());
    struct Case
    {
        QStringList arguments;
        QString expected;
    };
    const Case cases[] = {
        {{QStringLiteral("download"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("part"),
          QStringLiteral("zip")},
         components + QStringLiteral("/a/b/part.zip")},
        {{QStringLiteral("xml-download"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("part.xml"),
          QStringLiteral(".xml")},
         components + QStringLiteral("/a/b/part.xml")},
        {{QStringLiteral("thumbnail"), QStringLiteral("abc"), QStringLiteral("png")},
         thumbnails + QStringLiteral("/900150983cd24fb0d6963f7d28e17f72.png")},
        {{QStringLiteral("editing-folder"), QStringLiteral("p"), QStringLiteral("c"), QStringLiteral("-7")},
         editing + QStringLiteral("/p/c/-7")},
        {{QStringLiteral("legend-thumbnail"), QStringLiteral("p"), QStringLiteral("c"), QStringLiteral("7"),
          QStringLiteral("legend.png"), QStringLiteral("png")},
         editing + QStringLiteral("/p/c/7/legend.png.png")},
    };
    for (const Case& c : cases) {
        const CliRun run = runCli(QStringList{QStringLiteral("path")} + c.arguments);
        EXPECT_EQ(run.exitCode, 0) << qPrintable(words(c.arguments));
        EXPECT_EQ(QString::fromUtf8(run.output), c.expected + QLatin1Char('\n'));
    }
    EXPECT_TRUE(QFileInfo(components + QStringLiteral("/a/b")).isDir());
}

TEST(PathCommands, EditingFileIsInANewFolder)
{
    const QStringList arguments{QStringLiteral("path"), QStringLiteral("editing-file"),
                                QStringLiteral("p"),    QStringLiteral("c"),
                                QStringLiteral("1"),    QStringLiteral("part"),
                                QStringLiteral("zip")};
    const CliRun first = runCli(arguments);
    const CliRun second = runCli(arguments);
    ASSERT_EQ(first.exitCode, 0);
    ASSERT_EQ(second.exitCode, 0);
    EXPECT_NE(first.output, second.output);
    const QString project = qt(PathUtilsTestAccess::componentEditingFolder()) + QStringLiteral("/p/c/1");
    EXPECT_EQ(bracedUuidNames(project).size(), 2);
    EXPECT_TRUE(QString::fromUtf8(first.output).startsWith(project + QLatin1Char('/')));
}

TEST(PathCommands, FailuresAndUsageErrors)
{
    struct Case
    {
        QStringList arguments;
        int exitCode;
    };
    const QString p = QStringLiteral("p"), c = QStringLiteral("c"), n = QStringLiteral("f"), x = QStringLiteral("zip");
    const Case cases[] = {
        {{QStringLiteral("editing-folder"), QString(), c, QStringLiteral("1")}, 1},
        {{QStringLiteral("editing-file"), p, QString(), QStringLiteral("1"), n, x}, 1},
        {{QStringLiteral("legend-thumbnail"), QString(), QString(), QStringLiteral("1"), n, x}, 1},
        {{QStringLiteral("editing-folder"), p, c, QStringLiteral("one")}, 2},
        {{QStringLiteral("editing-folder"), p, c, QStringLiteral("1.5")}, 2},
        {{QStringLiteral("editing-file"), p, c, QStringLiteral("99999999999"), n, x}, 2},
        {{QStringLiteral("legend-thumbnail"), p, c, QString(), n, x}, 2},
        {{QStringLiteral("download"), p, c, n}, 2},
        {{QStringLiteral("thumbnail"), p}, 2},
    };
    for (const Case& k : cases) {
        const CliRun run = runCli(QStringList{QStringLiteral("path")} + k.arguments);
        EXPECT_EQ(run.exitCode, k.exitCode) << qPrintable(words(k.arguments));
        EXPECT_TRUE(run.output.isEmpty()) << qPrintable(words(k.arguments));
        EXPECT_TRUE(run.errors.startsWith("orlabrix: ")) << run.errors.constData();
    }
}

// HOME and the XDG variables are Linux's; Windows keeps the user's folders in its registry.
#if !defined(Q_OS_WIN)
// Without a home or XDG folders the application data folder is unknown, and the
// command says so instead of printing a folder at the root of the file system.
TEST(PathCommands, AnUnknownHomeGivesNoFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        environment.remove(QLatin1String(name));
    const CliRun run = runCli({QStringLiteral("path"), QStringLiteral("app-data")}, environment);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.isEmpty()) << run.output.constData();
    EXPECT_EQ(run.errors, QByteArray("orlabrix: the application data folder cannot be determined\n"));
}
#endif
