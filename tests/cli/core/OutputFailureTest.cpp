// Output that cannot be written is a failure, never a silent success.
#include "support/CliSupport.h"
#include "support/RequiredProgram.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace orlabrix::test;

namespace {

// Commands whose output is short, long, JSON, a path, and a list.
const QStringList outputs[] = {
    {QStringLiteral("--help")},
    {QStringLiteral("help"), QStringLiteral("category")},
    {QStringLiteral("--version")},
    {QStringLiteral("encode"), QStringLiteral("a b"), QStringLiteral("UTF-8")},
    {QStringLiteral("--json"), QStringLiteral("md5"), QStringLiteral("--text"), QStringLiteral("abc")},
    {QStringLiteral("path"), QStringLiteral("app-data")},
    {QStringLiteral("path")},
    {QStringLiteral("--man")},
};

// The words as one bash command line, each in single quotes.
QString shellWords(const QStringList& words)
{
    QStringList quoted;
    for (QString word : words)
        quoted += QLatin1Char('\'') + word.replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
    return quoted.join(QLatin1Char(' '));
}

} // namespace

// The closed and broken streams come from bash, which under wine is the host's.
[[maybe_unused]] constexpr const char* hostShellCannotStartWindowsPrograms =
    "the streams come from the host's bash, which cannot start a Windows program under wine";

TEST(OutputFailure, AFullDeviceIsAFailure)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "this system has no /dev/full";
    for (const QStringList& arguments : outputs) {
        SCOPED_TRACE(qPrintable(arguments.join(QLatin1Char(' '))));
        QProcess process;
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(QStringLiteral(ORLABRIX_CLI_PATH), arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_EQ(process.readAllStandardError(), QByteArray("orlabrix: cannot write to standard output: "
                                                             "No space left on device\n"));
    }
}

TEST(OutputFailure, AClosedOutputIsAFailure)
{
    ORLABRIX_SKIP_ON_WINDOWS(hostShellCannotStartWindowsPrograms);
    ORLABRIX_REQUIRE_PROGRAM("bash");
    for (const QStringList& arguments : outputs) {
        SCOPED_TRACE(qPrintable(arguments.join(QLatin1Char(' '))));
        const CliRun run = runCliScript(QStringLiteral("\"$ORLABRIX\" %1 >&-").arg(shellWords(arguments)));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.errors, QByteArray("orlabrix: cannot write to standard output: Bad file descriptor\n"));
    }
}

// With stderr closed too, a failure says nothing but still exits 1; a closed input
// is an input that cannot be read, not an empty one.
TEST(OutputFailure, ClosedStandardDescriptorsAreNeverReused)
{
    ORLABRIX_SKIP_ON_WINDOWS(hostShellCannotStartWindowsPrograms);
    ORLABRIX_REQUIRE_PROGRAM("bash");
    const CliRun quiet = runCliScript(QStringLiteral("\"$ORLABRIX\" category nothing.zip 2>&-; echo $?"));
    EXPECT_EQ(quiet.output, QByteArray("1\n"));
    const CliRun input = runCliScript(QStringLiteral("\"$ORLABRIX\" md5 - <&-"));
    EXPECT_EQ(input.exitCode, 1);
    EXPECT_TRUE(input.output.isEmpty()) << input.output.constData();
    EXPECT_EQ(input.errors, QByteArray("orlabrix: cannot read standard input: Bad file descriptor\n"));
}

// A reader that has gone: SIGPIPE ends orlabrix as it ends cat; where the signal is
// ignored, the failed write is a failure like any other. The reader is gone before
// orlabrix writes, since md5 - writes only after its input ends.
TEST(OutputFailure, ABrokenPipe)
{
    ORLABRIX_SKIP_ON_WINDOWS(hostShellCannotStartWindowsPrograms);
    ORLABRIX_REQUIRE_PROGRAM("bash");
    const QString pipeline =
        QStringLiteral("exec 3>&1; { sleep 0.5; echo abc; } | { \"$ORLABRIX\" md5 - 2>&3; echo $? >&3; } | true");
    const CliRun byDefault = runCliScript(QStringLiteral("trap - PIPE; ") + pipeline);
    const CliRun ignored = runCliScript(QStringLiteral("trap '' PIPE; ") + pipeline);
    EXPECT_EQ(ignored.output, QByteArray("orlabrix: cannot write to standard output: Broken pipe\n1\n"));
    // 128 + SIGPIPE, unless the shell started with the signal ignored (then it cannot be reset).
    EXPECT_TRUE(byDefault.output == "141\n" || byDefault.output == ignored.output) << byDefault.output.constData();
}

// The reasons of a failure still reach standard error when the output cannot be written.
TEST(OutputFailure, AFailureKeepsItsReasonWhenTheOutputFails)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "this system has no /dev/full";
    const QString file = workFolder() + QStringLiteral("/abc.txt");
    writeFile(file, "abc");
    QProcess process;
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("md5"), file, QStringLiteral("missing")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardError(), QByteArray("orlabrix: 'missing' does not exist\n"
                                                         "orlabrix: cannot write to standard output: "
                                                         "No space left on device\n"));
}
