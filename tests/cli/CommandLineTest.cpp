#include "support/CliSupport.h"

#include <gtest/gtest.h>

using namespace orlabrix::test;

namespace {

struct UsageCase
{
    const char* name;
    QStringList arguments;
    const char* message;
};

void PrintTo(const UsageCase& c, std::ostream* out)
{
    *out << c.name;
}

class UsageError : public ::testing::TestWithParam<UsageCase>
{
};

} // namespace

TEST(CommandLine, HelpListsTheCommands)
{
    for (const char* option : {"--help", "-h"}) {
        const CliRun run = runCli({QLatin1String(option)});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.output.startsWith("Usage: orlabrix COMMAND")) << run.output.constData();
        EXPECT_TRUE(run.output.contains("\n  path app-data ")) << run.output.constData();
        EXPECT_TRUE(run.errors.isEmpty());
    }
}

TEST(CommandLine, VersionIsTheProjectVersion)
{
    const CliRun run = runCli({QStringLiteral("--version")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.startsWith("orlabrix ")) << run.output.constData();
    EXPECT_EQ(run.output.count('\n'), 1);
}

TEST(CommandLine, AppDataPrintsTheApplicationLocalDataFolder)
{
    const CliRun run = runCli({QStringLiteral("path"), QStringLiteral("app-data")});
    EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
    EXPECT_EQ(QString::fromUtf8(run.output), homeFolder() + QStringLiteral("/.local/share/OrlaBrix/orlabrix\n"));
}

TEST_P(UsageError, ExitsWithTwoAndOneLineOfExplanation)
{
    const UsageCase& c = GetParam();
    const CliRun run = runCli(c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.output.isEmpty());
    EXPECT_TRUE(run.errors.startsWith(QByteArray("orlabrix: ") + c.message)) << run.errors.constData();
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, UsageError,
    ::testing::Values(
        UsageCase{"NoCommand", {}, "no command given"},
        UsageCase{"UnknownCommand", {QStringLiteral("frobnicate")}, "unknown command 'frobnicate'"},
        UsageCase{"UnknownSubCommand", {QStringLiteral("path"), QStringLiteral("nowhere")},
                  "unknown command 'path nowhere'"},
        UsageCase{"TooManyArguments", {QStringLiteral("path"), QStringLiteral("app-data"), QStringLiteral("x")},
                  "usage: orlabrix path app-data"}),
    [](const ::testing::TestParamInfo<UsageCase>& testCase) { return std::string(testCase.param.name); });
