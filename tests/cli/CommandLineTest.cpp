#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace orlabrix::test;

namespace {

struct CliRun
{
    int exitCode;
    QByteArray out;
    QByteArray err;
};

CliRun runCli(const QStringList& arguments)
{
    CliRun run{};
    run.exitCode = runProgram(QStringLiteral(ORLABRIX_CLI_PATH), arguments, &run.out, &run.err);
    return run;
}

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
        EXPECT_TRUE(run.out.startsWith("Usage: orlabrix COMMAND")) << run.out.constData();
        EXPECT_TRUE(run.out.contains("\n  path app-data ")) << run.out.constData();
        EXPECT_TRUE(run.err.isEmpty());
    }
}

TEST(CommandLine, VersionIsTheProjectVersion)
{
    const CliRun run = runCli({QStringLiteral("--version")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("orlabrix ")) << run.out.constData();
    EXPECT_EQ(run.out.count('\n'), 1);
}

TEST(CommandLine, AppDataPrintsTheApplicationLocalDataFolder)
{
    const CliRun run = runCli({QStringLiteral("path"), QStringLiteral("app-data")});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(QString::fromUtf8(run.out), homeFolder() + QStringLiteral("/.local/share/OrlaBrix/orlabrix\n"));
}

TEST_P(UsageError, ExitsWithTwoAndOneLineOfExplanation)
{
    const UsageCase& c = GetParam();
    const CliRun run = runCli(c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.startsWith(QByteArray("orlabrix: ") + c.message)) << run.err.constData();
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
