#include "support/CliSupport.h"

#include <gtest/gtest.h>

using namespace orlabrix::test;

TEST(UrlCommands, EncodesThroughTheNamedCodec)
{
    const CliRun run = runCli({QStringLiteral("encode"), QStringLiteral("中 文+"), QStringLiteral("GBK")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "%D6%D0%20%CE%C4%2B\n");
}

TEST(UrlCommands, AnUnknownCodecIsAUsageError)
{
    for (const QString& codec : {QStringLiteral("no-such-codec"), QString()}) {
        const CliRun run = runCli({QStringLiteral("encode"), QStringLiteral("a b"), codec});
        EXPECT_EQ(run.exitCode, 2) << qPrintable(codec);
        EXPECT_TRUE(run.output.isEmpty());
        EXPECT_TRUE(run.errors.startsWith("orlabrix: unknown codec")) << run.errors.constData();
    }
    EXPECT_EQ(runCli({QStringLiteral("encode"), QStringLiteral("a b")}).exitCode, 2);
}
