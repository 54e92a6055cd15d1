#include "support/CliSupport.h"

#include <gtest/gtest.h>

using namespace orlabrix::test;

TEST(CipherCommands, DigestsFilesAndTexts)
{
    const QString path = workFolder() + QStringLiteral("/abc.txt");
    writeFile(path, "abc");
    const CliRun file = runCli({QStringLiteral("md5"), path});
    EXPECT_EQ(file.exitCode, 0);
    EXPECT_EQ(file.output, "900150983cd24fb0d6963f7d28e17f72\n");

    const CliRun text = runCli({QStringLiteral("md5"), QStringLiteral("--text"), QStringLiteral("\u00e9")});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.output, "66ddcd97cfdeabb2f6fb8a999b4bc76f\n");
}

TEST(CipherCommands, FailuresAndUsageErrors)
{
    struct Case
    {
        QStringList arguments;
        int exitCode;
    };
    const Case cases[] = {
        {{QStringLiteral("md5"), workFolder() + QStringLiteral("/missing")}, 1},
        {{QStringLiteral("md5"), workFolder()}, 1},
        {{QStringLiteral("md5"), QStringLiteral("--text"), QString()}, 1},
        {{QStringLiteral("md5")}, 2},
        {{QStringLiteral("md5"), QStringLiteral("--text")}, 2},
        {{QStringLiteral("md5"), QStringLiteral("--text"), QStringLiteral("a"), QStringLiteral("b")}, 2},
        {{QStringLiteral("md5"), QStringLiteral("--texts"), QStringLiteral("a")}, 2},
    };
    for (const Case& c : cases) {
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << qPrintable(c.arguments.join(QLatin1Char(' ')));
        EXPECT_TRUE(run.output.isEmpty());
        EXPECT_TRUE(run.errors.startsWith("orlabrix: ")) << run.errors.constData();
    }
}
