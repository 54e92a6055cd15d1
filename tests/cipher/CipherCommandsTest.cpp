#include "support/CliSupport.h"
#include "support/RequiredProgram.h"

#include <QCryptographicHash>
#include <QDir>

#include <gtest/gtest.h>

using namespace orlabrix::test;

TEST(CipherCommands, DigestsFilesAndTexts)
{
    const QString path = workFolder() + QStringLiteral("/abc.txt");
    writeFile(path, "abc");
    const CliRun file = runCli({QStringLiteral("md5"), path});
    EXPECT_EQ(file.exitCode, 0);
    EXPECT_EQ(file.output, "900150983cd24fb0d6963f7d28e17f72  " + QDir::toNativeSeparators(path).toUtf8() + "\n");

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

// One file or several, the lines are md5sum's, which md5sum -c checks: a glob in a
// script gives one format whatever it matches.
TEST(CipherCommands, Md5sumChecksWhatItPrints)
{
    ORLABRIX_SKIP_ON_WINDOWS(
        "md5sum -c reads a pipe from the host's bash, which cannot start a Windows program under wine");
    ORLABRIX_REQUIRE_PROGRAM("bash");
    ORLABRIX_REQUIRE_PROGRAM("md5sum");
    for (const char* name : {"one.zip", "two.zip", "back\\slash.zip"})
        writeFile(workFolder() + QLatin1Char('/') + QLatin1String(name), QByteArray(name) + "\n");
    const struct
    {
        const char* script;
        const char* output;
    } cases[] = {
        {"\"$ORLABRIX\" md5 one.zip | md5sum -c", "one.zip: OK\n"},
        {"\"$ORLABRIX\" md5 one.zip two.zip | md5sum -c", "one.zip: OK\ntwo.zip: OK\n"},
        {"\"$ORLABRIX\" md5 *.zip | md5sum -c", "back\\slash.zip: OK\none.zip: OK\ntwo.zip: OK\n"},
        {"\"$ORLABRIX\" md5 one.zip >sums && echo changed >one.zip && md5sum -c sums", "one.zip: FAILED\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const CliRun run =
            runCliScript(QStringLiteral("set -o pipefail; cd '%1' && %2").arg(workFolder(), QLatin1String(c.script)));
        EXPECT_EQ(run.exitCode, QByteArray(c.output).contains("FAILED") ? 1 : 0) << run.errors.constData();
        EXPECT_EQ(run.output, QByteArray(c.output));
    }
}

// Several files give md5sum's lines, names with a backslash or a line end escaped as
// md5sum escapes them; one that cannot be read is named on stderr between the others.
TEST(CipherCommands, SeveralFilesReadAsMd5sumWritesThem)
{
    ORLABRIX_REQUIRE_PROGRAM("md5sum");
#if defined(Q_OS_WIN)
    // Windows has no names with "\\", which separates folders there, or a line end.
    const QStringList names{QStringLiteral("a b"), QStringLiteral("gr\u00f6\u00dfe"), QStringLiteral("-dash")};
#else
    const QStringList names{QStringLiteral("a b"), QStringLiteral("back\\slash"), QStringLiteral("new\nline"),
                            QStringLiteral("-dash"), QStringLiteral("gr\u00f6\u00dfe")};
#endif
    QStringList paths;
    for (const QString& name : names) {
        writeFile(workFolder() + QLatin1Char('/') + name, name.toUtf8() + "\n");
        paths += name;
    }
    QByteArray expected;
    ASSERT_EQ(runProgram(QStringLiteral("md5sum"), QStringList{QStringLiteral("--")} + paths, &expected), 0);
    const CliRun run = runCli(QStringList{QStringLiteral("md5"), QStringLiteral("--")} + paths);
    EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
    EXPECT_EQ(run.output, expected);

    const CliRun missing =
        runCli({QStringLiteral("md5"), paths.at(0), QStringLiteral("missing"), paths.at(1), workFolder()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.output, QList<QByteArray>(expected.split('\n').mid(0, 2)).join('\n') + '\n');
    EXPECT_EQ(missing.errors, QByteArray("orlabrix: 'missing' does not exist\norlabrix: '") + workFolder().toUtf8()
                                  + "' is a folder\n");
}

TEST(CipherCommands, DashIsStandardInput)
{
    const struct
    {
        QStringList arguments;
        QByteArray output;
    } cases[] = {
        {{QStringLiteral("md5"), QStringLiteral("-")}, "900150983cd24fb0d6963f7d28e17f72  -\n"},
        {{QStringLiteral("md5"), QStringLiteral("--"), QStringLiteral("-")}, "900150983cd24fb0d6963f7d28e17f72  -\n"},
        {{QStringLiteral("md5"), QStringLiteral("-"), QStringLiteral("-")},
         "900150983cd24fb0d6963f7d28e17f72  -\nd41d8cd98f00b204e9800998ecf8427e  -\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = runCliWithInput(c.arguments, "abc");
        EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
        EXPECT_EQ(run.output, c.output) << qPrintable(c.arguments.join(QLatin1Char(' ')));
    }
    // Larger than any single read.
    QByteArray big(3 * 1024 * 1024 + 7, 'x');
    const CliRun run = runCliWithInput({QStringLiteral("md5"), QStringLiteral("-")}, big);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, QCryptographicHash::hash(big, QCryptographicHash::Md5).toHex() + "  -\n");
}

// Bytes that a text-mode stream would change on Windows: CR LF read as LF, a lone LF
// written as CR LF, and Ctrl-Z read as the end of the input.
TEST(CipherCommands, StandardStreamsCarryBytesUnchanged)
{
    const QByteArray input = QByteArray("line\r\nnext\n\x1a after\r\n\0\x1a\r", 20);
    const CliRun run = runCliWithInput({QStringLiteral("md5"), QStringLiteral("-")}, input);
    EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
    EXPECT_EQ(run.output, QCryptographicHash::hash(input, QCryptographicHash::Md5).toHex() + "  -\n");

    const CliRun missing = runCli({QStringLiteral("md5"), QStringLiteral("missing")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.errors, QByteArray("orlabrix: 'missing' does not exist\n"));
}

// A name with control characters: in a pipe md5sum's very line, which md5sum -c reads
// back (it knows no escape for them); on a terminal they are written as \xNN.
TEST(CipherCommands, ControlCharactersOfNamesOnATerminalAndInAPipe)
{
    ORLABRIX_SKIP_ON_WINDOWS("the file names hold C0 characters, which Windows names cannot");
    ORLABRIX_REQUIRE_PROGRAM("bash");
    ORLABRIX_REQUIRE_PROGRAM("md5sum");
    ORLABRIX_REQUIRE_PROGRAM("script");
    const QStringList names{QStringLiteral("esc-\x1b[2J\x1b[31m.txt"), QStringLiteral("c1-\u009b31m.txt"),
                            QStringLiteral("cr-\r-back\\slash.txt")};
    for (const QString& name : names)
        writeFile(workFolder() + QLatin1Char('/') + name, name.toUtf8());
    QByteArray expected;
    ASSERT_EQ(runProgram(QStringLiteral("md5sum"), QStringList{QStringLiteral("--")} + names, &expected), 0);
    const CliRun piped = runCli(QStringList{QStringLiteral("md5"), QStringLiteral("--")} + names);
    EXPECT_EQ(piped.exitCode, 0) << piped.errors.constData();
    EXPECT_EQ(piped.output, expected);
    const CliRun checked = runCliScript(
        QStringLiteral("set -o pipefail; cd '%1' && \"$ORLABRIX\" md5 -- *.txt | md5sum -c --quiet && echo ok")
            .arg(workFolder()));
    EXPECT_EQ(checked.output, QByteArray("ok\n")) << checked.errors.constData();

    // script gives the program a terminal of its own for standard output.
    const CliRun shown =
        runCliScript(QStringLiteral("cd '%1' && script -qec '\"$ORLABRIX\" md5 -- *.txt' /dev/null").arg(workFolder()));
    EXPECT_EQ(shown.exitCode, 0) << shown.errors.constData();
    const auto digest = [](const QString& name) {
        return QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5).toHex();
    };
    // In the order of the glob: c1-, cr-, esc-.
    EXPECT_EQ(shown.output, digest(names[1]) + "  c1-\\x9b31m.txt\r\n\\" + digest(names[2])
                                + "  cr-\\r-back\\\\slash.txt\r\n" + digest(names[0])
                                + "  esc-\\x1b[2J\\x1b[31m.txt\r\n");
}

// On Windows the line is "DIGEST  PATH", the path in backslashes: cmd's for /f splits
// it into the digest and the path, as a script there takes it.
TEST(CipherCommands, WindowsLinesSplitInForF)
{
#if !defined(Q_OS_WIN)
    GTEST_SKIP() << "the line of Windows";
#endif
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("sub folder")));
    writeFile(QStringLiteral("sub folder/gr\u00f6\u00dfe.zip"), "abc");
    const QByteArray digest = QCryptographicHash::hash("abc", QCryptographicHash::Md5).toHex();
    const CliRun run = runCli({QStringLiteral("md5"), QStringLiteral("sub folder/gr\u00f6\u00dfe.zip")});
    EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
    EXPECT_EQ(run.output, digest + "  " + QStringLiteral("sub folder\\gr\u00f6\u00dfe.zip\n").toUtf8());

    writeFile(QStringLiteral("digest.cmd"), "@echo off\r\nfor /f \"tokens=1,*\" %%a in ('"
                                                + QDir::toNativeSeparators(QStringLiteral(ORLABRIX_CLI_PATH)).toUtf8()
                                                + " md5 \"sub folder/abc.zip\"') do echo [%%a][%%b]\r\n");
    writeFile(QStringLiteral("sub folder/abc.zip"), "abc");
    QByteArray output;
    ASSERT_EQ(runProgramWithEnvironment(QProcessEnvironment::systemEnvironment(), QStringLiteral("cmd.exe"),
                                        {QStringLiteral("/c"), QStringLiteral("digest.cmd")}, &output),
              0);
    EXPECT_EQ(output.trimmed(), "[" + digest + "][sub folder\\abc.zip]");
}
