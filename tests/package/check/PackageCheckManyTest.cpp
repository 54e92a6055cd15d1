// orlabrix check on many packages at once: order, summary, JSON Lines, failures.
#include "package/PackageTest.h"
#include "support/RequiredProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

using namespace orlabrix::test;

namespace {

QString quotedPath(const QString& path)
{
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

QByteArray withoutTime(QByteArray output)
{
    static const QRegularExpression time(QStringLiteral(", in [0-9.,]+ s\n$"));
    return QString::fromUtf8(output).replace(time, QStringLiteral(", in T s\n")).toUtf8();
}

// What a terminal shows of output: "\r" goes back to the start of the line, "\n" down
// one line, and every other character takes the next column.
QStringList screenOf(const QByteArray& output)
{
    QStringList rows{QString()};
    int row = 0;
    int column = 0;
    for (const QChar c : QString::fromUtf8(output)) {
        if (c == QLatin1Char('\r')) {
            column = 0;
        } else if (c == QLatin1Char('\n')) {
            if (++row == rows.size())
                rows += QString();
        } else {
            QString& text = rows[row];
            if (text.size() <= column)
                text += QString(column - text.size() + 1, QLatin1Char(' '));
            text[column++] = c;
        }
    }
    for (QString& text : rows) {
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
    }
    return rows;
}

} // namespace

// A folder of packages and some strays: a sound one, one with a warning, one with a
// problem, a file that --glob adds, a file that is no package and not looked at.
class PackageCheckManyTest : public PackageTest
{
protected:
    static void copyFixture(const char* fixture, const QString& to) { writeFile(to, readFile(dataFile(fixture))); }

    void SetUp() override
    {
        folder = sandboxRoot() + QStringLiteral("/library");
        copyFixture("python-deflated.zip", folder + QStringLiteral("/b/sound.zip"));
        copyFixture("stub-in-front.zip", folder + QStringLiteral("/a-stub.zip"));
        copyFixture("crc-mismatch.zip", folder + QStringLiteral("/b/a/broken.zip"));
        copyFixture("python-stored.zip", folder + QStringLiteral("/c/other.pkg"));
        writeFile(folder + QStringLiteral("/notes.txt"), "not a package\n");
        single = sandboxRoot() + QStringLiteral("/single.zip");
        copyFixture("python-data-descriptor.zip", single);
    }

    QString folder;
    QString single;
};

// Whatever the number of threads, the packages come in the order given, a folder's
// sorted, each verdict with its findings below it, and the summary last.
TEST_F(PackageCheckManyTest, CheckKeepsTheOrderWhateverTheThreads)
{
    const QByteArray expected =
        (QStringLiteral("ok: %1: 6 entries checked, no problem\n").arg(quotedPath(single))
         + QStringLiteral("ok: %1: 2 entries checked, no problem, 1 warning\n"
                          "  extra-bytes: 62 bytes before the first entry belong to no entry (a self-extracting "
                          "stub, or data put in front)\n")
               .arg(quotedPath(folder + QStringLiteral("/a-stub.zip")))
         + QStringLiteral("problem: %1: 3 problems\n"
                          "  damaged: 'CustomData/FamilyParameters.xml': its bytes do not match the CRC stored with "
                          "them\n"
                          "  document: 'CustomData/FamilyParameters.xml': unreadable: its entry does not read or "
                          "extract (see above)\n"
                          "  document: 'CustomData/component_editor_version.xml': missing\n")
               .arg(quotedPath(folder + QStringLiteral("/b/a/broken.zip")))
         + QStringLiteral("ok: %1: 6 entries checked, no problem\n")
               .arg(quotedPath(folder + QStringLiteral("/b/sound.zip")))
         + QStringLiteral("ok: %1: 6 entries checked, no problem\n")
               .arg(quotedPath(folder + QStringLiteral("/c/other.pkg")))
         + QStringLiteral("checked 5 packages, 1 with problems, 1 with warnings, in T s\n"))
            .toUtf8();
    for (const char* jobs : {"1", "3", "16"}) {
        SCOPED_TRACE(jobs);
        QByteArray output;
        QByteArray errors;
        EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH),
                             {QStringLiteral("check"), QStringLiteral("-j"), QLatin1String(jobs), single,
                              QStringLiteral("-r"), folder, QStringLiteral("--glob"), QStringLiteral("*.pkg")},
                             &output, &errors),
                  1);
        EXPECT_EQ(withoutTime(output).toStdString(), expected.toStdString());
        EXPECT_EQ(errors, QByteArray());
    }
}

// Without a problem the exit status is 0; a path that is no package is a problem
// among the others, said in its place.
TEST_F(PackageCheckManyTest, CheckCountsAPathThatIsNoPackageAsAProblem)
{
    const QString missing = sandboxRoot() + QStringLiteral("/missing.zip");
    QByteArray output;
    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("check"), single, single}, &output), 0);
    EXPECT_TRUE(withoutTime(output).endsWith("checked 2 packages, 0 with problems, 0 with warnings, in T s\n"))
        << output.constData();

    QByteArray errors;
    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("check"), missing, single}, &output,
                         &errors),
              1);
    EXPECT_TRUE(output.startsWith(QStringLiteral("problem: %1 does not exist\nok: ").arg(quotedPath(missing)).toUtf8()))
        << output.constData();
    EXPECT_EQ(errors, QByteArray());
}

// One JSON object a package, in order, then the summary's.
TEST_F(PackageCheckManyTest, CheckGivesJsonLines)
{
    QByteArray output;
    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH),
                         {QStringLiteral("--json"), QStringLiteral("check"), QStringLiteral("-r"), folder}, &output),
              1);
    QList<QByteArray> lines = output.split('\n');
    ASSERT_EQ(lines.size(), 5) << output.constData();
    EXPECT_EQ(lines.takeLast(), QByteArray());
    const QStringList packages = {folder + QStringLiteral("/a-stub.zip"), folder + QStringLiteral("/b/a/broken.zip"),
                                  folder + QStringLiteral("/b/sound.zip")};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject object = QJsonDocument::fromJson(lines.at(i)).object();
        EXPECT_EQ(object.value(QStringLiteral("package")).toString(), packages.at(i));
        EXPECT_EQ(object.value(QStringLiteral("ok")).toBool(), i != 1);
    }
    const QJsonObject summary = QJsonDocument::fromJson(lines.at(3)).object();
    EXPECT_EQ(summary.value(QStringLiteral("checked")).toInt(), 3);
    EXPECT_EQ(summary.value(QStringLiteral("withProblems")).toInt(), 1);
    EXPECT_EQ(summary.value(QStringLiteral("withWarnings")).toInt(), 1);
    EXPECT_EQ(summary.value(QStringLiteral("ok")).toBool(true), false);
}

// "W with warnings" counts the packages with warnings and no problem: a package with
// both counts once, among those with problems.
TEST_F(PackageCheckManyTest, CheckCountsAPackageWithProblemsAndWarningsAmongTheProblemsAlone)
{
    const QString mixed = sandboxRoot() + QStringLiteral("/mixed");
    // No editor version document (a problem) and a name in a legacy code page (a warning).
    copyFixture("legacy-name.zip", mixed + QStringLiteral("/both.zip"));
    copyFixture("stub-in-front.zip", mixed + QStringLiteral("/warned.zip"));
    copyFixture("python-deflated.zip", mixed + QStringLiteral("/sound.zip"));
    QByteArray output;
    QByteArray errors;
    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("check"), QStringLiteral("-r"), mixed},
                         &output, &errors),
              1)
        << errors.constData();
    const QString text = QString::fromUtf8(withoutTime(output));
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("problem: %1: 1 problem, 1 warning\n").arg(quotedPath(mixed + QStringLiteral("/both.zip")))))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("ok: %1: 2 entries checked, no problem, 1 warning\n")
                                  .arg(quotedPath(mixed + QStringLiteral("/warned.zip")))))
        << qPrintable(text);
    EXPECT_EQ(text.section(QLatin1Char('\n'), -2, -2).toStdString(),
              "checked 3 packages, 1 with problems, 1 with warnings, in T s")
        << qPrintable(text);

    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH),
                         {QStringLiteral("--json"), QStringLiteral("check"), QStringLiteral("-r"), mixed}, &output),
              1);
    const QList<QByteArray> lines = output.split('\n');
    ASSERT_EQ(lines.size(), 5) << output.constData();
    const QJsonObject summary = QJsonDocument::fromJson(lines.at(3)).object();
    EXPECT_EQ(summary.value(QStringLiteral("checked")).toInt(), 3);
    EXPECT_EQ(summary.value(QStringLiteral("withProblems")).toInt(), 1);
    EXPECT_EQ(summary.value(QStringLiteral("withWarnings")).toInt(), 1);
    EXPECT_EQ(summary.value(QStringLiteral("summary")).toString().section(QStringLiteral(", in "), 0, 0).toStdString(),
              "checked 3 packages, 1 with problems, 1 with warnings");
}

TEST_F(PackageCheckManyTest, CheckRefusesOptionsItCannotUse)
{
    const struct
    {
        QStringList arguments;
        QString says;
    } cases[] = {
        {{QStringLiteral("-j"), QStringLiteral("0"), single}, QStringLiteral("-j takes a number")},
        {{QStringLiteral("-j"), QStringLiteral("many"), single}, QStringLiteral("not 'many'")},
        {{single, QStringLiteral("-j")}, QStringLiteral("the option '-j' needs a value")},
        {{QStringLiteral("--glob"), QStringLiteral("*.pkg"), single}, QStringLiteral("give -r with it")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QByteArray output;
        QByteArray errors;
        EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), QStringList{QStringLiteral("check")} + c.arguments,
                             &output, &errors),
                  2);
        EXPECT_EQ(output, QByteArray());
        EXPECT_TRUE(errors.contains(c.says.toUtf8())) << errors.constData();
    }
}

// A verdict that cannot be written ends the run as a failure, said once.
TEST_F(PackageCheckManyTest, CheckToAFullDeviceFails)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "this system has no /dev/full";
    for (const QStringList& options : {QStringList(), QStringList{QStringLiteral("--json")}}) {
        SCOPED_TRACE(options.join(QLatin1Char(' ')).toStdString());
        QProcess process;
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(QStringLiteral(ORLABRIX_CLI_PATH),
                      options + QStringList{QStringLiteral("check"), single, single, single});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_EQ(process.readAllStandardError(),
                  QByteArray("orlabrix: cannot write to standard output: No space left on device\n"));
    }
}

// On a terminal one line tells how far the run has come, wiped at the end.
TEST_F(PackageCheckManyTest, CheckShowsHowManyAreDoneOnATerminal)
{
    const QString command =
        QStringLiteral("'%1' check '%2' '%2' >/dev/null").arg(QStringLiteral(ORLABRIX_CLI_PATH), single);
    QByteArray output;
    if (!runOnTerminal(command, output))
        GTEST_SKIP() << "no script(1) to give the command a terminal";
    EXPECT_TRUE(output.contains("orlabrix: checked 2 of 2 packages, 140,642 bytes, 0 with problems 100%"))
        << output.constData();
    EXPECT_TRUE(output.endsWith('\r')) << output.toHex().constData();
}

// Many packages on a terminal, a large one first, so that those after it are done
// before its verdict can be printed.
class PackageCheckOnATerminalTest : public PackageCheckManyTest
{
protected:
    void SetUp() override
    {
        PackageCheckManyTest::SetUp();
        ORLABRIX_REQUIRE_PROGRAM("python3");
        many = sandboxRoot() + QStringLiteral("/many");
        const QString large = largePackage({{familyParametersEntry, "<f><category GUID=\"g\"/></f>"}});
        ASSERT_TRUE(QDir().mkpath(many));
        ASSERT_TRUE(QFile::rename(large, many + QStringLiteral("/000-large.zip")));
        for (int i = 0; i < 60; ++i)
            copyFixture(i % 10 == 3 ? "crc-mismatch.zip" : "python-stored.zip",
                        many + QStringLiteral("/p%1.zip").arg(i, 3, 10, QLatin1Char('0')));
    }

    QString many;
};

// However the packages end, the count and the percent shown only grow.
TEST_F(PackageCheckOnATerminalTest, ProgressNeverGoesBack)
{
    const QString command = QStringLiteral("'%1' check -r -j 4 '%2' >/dev/null || test $? = 1")
                                .arg(QStringLiteral(ORLABRIX_CLI_PATH), many);
    for (int run = 0; run < 3; ++run) {
        QByteArray output;
        if (!runOnTerminal(command, output))
            GTEST_SKIP() << "no script(1) to give the command a terminal";
        static const QRegularExpression shown(QStringLiteral(
            "orlabrix: checked ([0-9,]+) of 61 packages, [0-9,]+ bytes, [0-9,]+ with problems +([0-9]+)%"));
        int lines = 0;
        int lastCount = 0;
        int lastPercent = 0;
        for (auto match = shown.globalMatch(QString::fromUtf8(output)); match.hasNext();) {
            const QRegularExpressionMatch next = match.next();
            const int count = next.captured(1).remove(QLatin1Char(',')).toInt();
            const int percent = next.captured(2).toInt();
            EXPECT_GE(count, lastCount) << qPrintable(next.captured(0));
            EXPECT_GE(percent, lastPercent) << qPrintable(next.captured(0));
            lastCount = count;
            lastPercent = percent;
            ++lines;
        }
        EXPECT_GT(lines, 10) << output.constData();
        EXPECT_EQ(lastCount, 61) << output.constData();
    }
}

// With standard output and error the same terminal, each verdict, finding and the
// summary starts its own line, never behind the progress line.
TEST_F(PackageCheckOnATerminalTest, EachVerdictStandsAtTheStartOfItsLine)
{
    for (const char* options : {"", "--json"}) {
        SCOPED_TRACE(options);
        const QString command = QStringLiteral("'%1' check %2 -r -j 4 '%3' || test $? = 1")
                                    .arg(QStringLiteral(ORLABRIX_CLI_PATH), QLatin1String(options), many);
        QByteArray output;
        if (!runOnTerminal(command, output))
            GTEST_SKIP() << "no script(1) to give the command a terminal";
        ASSERT_TRUE(output.contains("orlabrix: checked ")) << "no progress line drawn";
        int verdicts = 0;
        for (const QString& row : screenOf(output)) {
            if (row.isEmpty())
                continue;
            static const QRegularExpression start(
                QStringLiteral("^(ok: |problem: |  damaged: |  document: |checked 61 "
                               "packages, |\\{\"(bytes|ok)\":)"));
            EXPECT_TRUE(start.match(row).hasMatch()) << qPrintable(row);
            if (row.startsWith(QStringLiteral("ok: ")) || row.startsWith(QStringLiteral("problem: "))
                || row.startsWith(QLatin1Char('{')))
                ++verdicts;
        }
        EXPECT_EQ(verdicts, *options ? 62 : 61) << output.constData();
        for (const QByteArray& raw : output.split('\n'))
            EXPECT_FALSE(raw.contains("%ok: ") || raw.contains("%problem: ") || raw.contains("%{")) << raw.constData();
    }
}

#if !defined(Q_OS_WIN)
// A package whose name, or the name of a folder above it, is bytes that are not valid
// in the locale's encoding cannot be reached by any path that the library takes; the
// folder's check tells it as a problem in its place instead of leaving it out.
TEST_F(PackageCheckManyTest, CheckTellsAPackageThatNoPathReaches)
{
    // Python makes the names: a QString cannot carry such bytes.
    ASSERT_EQ(runProgram(QStringLiteral("python3"),
                         {QStringLiteral("-c"),
                          QStringLiteral(
                              "import os, shutil, sys\n"
                              "top = os.fsencode(sys.argv[1])\n"
                              "os.makedirs(top + b'/d\\xfe/deeper')\n"
                              "for name in (b'/b/bad\\xff.zip', b'/d\\xfe/deeper/x.zip', b'/d\\xfe/notes.txt'):\n"
                              "    shutil.copyfile(os.fsencode(sys.argv[2]), top + name)\n"),
                          folder, dataFile("crc-mismatch.zip")}),
              0);
    QByteArray output;
    EXPECT_EQ(runProgram(QStringLiteral(ORLABRIX_CLI_PATH), {QStringLiteral("check"), QStringLiteral("-r"), folder},
                         &output),
              1);
    const QString unreachable = QStringLiteral(
        "problem: %1 has a path that is not valid in the locale's encoding, so it "
        "cannot be read\n");
    const QStringList lines = QString::fromUtf8(withoutTime(output)).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(unreachable.arg(quotedPath(folder + QStringLiteral("/b/bad\\xff.zip"))).chopped(1)))
        << output.constData();
    EXPECT_TRUE(lines.contains(unreachable.arg(quotedPath(folder + QStringLiteral("/d\\xfe/deeper/x.zip"))).chopped(1)))
        << output.constData();
    EXPECT_FALSE(output.contains("notes.txt")) << output.constData();
    EXPECT_TRUE(withoutTime(output).endsWith("checked 5 packages, 3 with problems, 1 with warnings, in T s\n"))
        << output.constData();
}
// A path argument whose bytes the locale's encoding cannot carry is a package that
// cannot be read, given alone, among others and found by -r alike; the JSON gives its
// bytes. bash passes the bytes, which QProcess cannot.
TEST_F(PackageCheckManyTest, CheckTellsAnArgumentThatNoPathReachesAsAProblem)
{
    ORLABRIX_REQUIRE_PROGRAM("bash");
    const QString top = sandboxRoot() + QStringLiteral("/odd");
    ASSERT_TRUE(QDir().mkpath(top));
    copyFixture("python-deflated.zip", top + QStringLiteral("/sound.zip"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORLABRIX"), QStringLiteral(ORLABRIX_CLI_PATH));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("TOP"), top);
    ASSERT_EQ(runProgramWithEnvironment(environment, QStringLiteral("bash"),
                                        {QStringLiteral("-c"),
                                         QStringLiteral("cp \"$TOP/sound.zip\" \"$TOP\"/a$'\\xff'.zip")}),
              0);
    const QString shown = top + QStringLiteral("/a\\xff.zip");
    const QString why = quotedPath(shown)
                        + QStringLiteral(
                            " has a path that is not valid in the locale's encoding, so it "
                            "cannot be read");
    const QString sound =
        QStringLiteral("ok: %1: 6 entries checked, no problem").arg(quotedPath(top + QStringLiteral("/sound.zip")));
    const struct
    {
        const char* arguments;
        QString output;
        QString errors;
    } cases[] = {
        {"\"$TOP\"/a$'\\xff'.zip", QString(), QStringLiteral("orlabrix: ") + why + QLatin1Char('\n')},
        {"\"$TOP\"/a$'\\xff'.zip \"$TOP/sound.zip\"",
         QStringLiteral("problem: ") + why + QLatin1Char('\n') + sound
             + QStringLiteral("\nchecked 2 packages, 1 with problems, 0 with warnings, in T s\n"),
         QString()},
        {"-r \"$TOP\"",
         QStringLiteral("problem: ") + why + QLatin1Char('\n') + sound
             + QStringLiteral("\nchecked 2 packages, 1 with problems, 0 with warnings, in T s\n"),
         QString()},
        {"-r -- \"$TOP\"/a$'\\xff'.zip",
         QStringLiteral("problem: ") + why
             + QStringLiteral("\nchecked 1 package, 1 with problems, 0 with warnings, in T s\n"),
         QString()},
    };
    const QByteArray bytes = QFile::encodeName(top) + "/a\xff.zip";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        QByteArray output;
        QByteArray errors;
        const QString script = QStringLiteral("\"$ORLABRIX\" %2check %1").arg(QLatin1String(c.arguments));
        EXPECT_EQ(runProgramWithEnvironment(environment, QStringLiteral("bash"),
                                            {QStringLiteral("-c"), script.arg(QString())}, &output, &errors),
                  1);
        EXPECT_EQ(withoutTime(output).toStdString(), c.output.toStdString());
        EXPECT_EQ(errors.toStdString(), c.errors.toStdString());

        EXPECT_EQ(runProgramWithEnvironment(environment, QStringLiteral("bash"),
                                            {QStringLiteral("-c"), script.arg(QStringLiteral("--json "))}, &output),
                  1);
        const QJsonObject json = QJsonDocument::fromJson(output.left(output.indexOf('\n'))).object();
        EXPECT_EQ(json.value(QStringLiteral("package")).toString().toStdString(), shown.toStdString());
        EXPECT_EQ(json.value(QStringLiteral("packageBytes")).toString().toStdString(), bytes.toHex().toStdString())
            << output.constData();
    }
    // The sandbox's clean-up cannot name it either.
    EXPECT_EQ(runProgramWithEnvironment(environment, QStringLiteral("bash"),
                                        {QStringLiteral("-c"), QStringLiteral("rm \"$TOP\"/a$'\\xff'.zip")}),
              0);
}
#endif
