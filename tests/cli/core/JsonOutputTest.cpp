// --json: one object on one line of standard output, the same exit status, and
// nothing on standard error.
#include "support/CliSupport.h"

#include <orlabrix/version.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

using namespace orlabrix::test;

namespace {

// The object that run printed, failing the test where the output is anything else.
QJsonObject jsonOf(const CliRun& run)
{
    // Together these two checks demand exactly one line: "{}\n" passes both, "{}" fails both for
    // want of the newline, and "{\n}\n" passes the first but fails the second with a count of 2.
    EXPECT_TRUE(run.output.endsWith('\n')) << run.output.constData();
    EXPECT_EQ(run.output.count('\n'), 1) << run.output.constData();
    // Standard error must stay empty for failing runs too, since with --json the reason belongs in
    // the object.
    EXPECT_EQ(run.errors, QByteArray());
    QJsonParseError error{};
    // A parse failure leaves a null document, whose object() is empty. The checks here are EXPECT,
    // as ASSERT cannot be used in a function that returns a value, so the caller goes on with an
    // empty object and its own comparison fails as well.
    const QJsonDocument document = QJsonDocument::fromJson(run.output, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.output.constData();
    EXPECT_TRUE(document.isObject()) << run.output.constData();
    return document.object();
}

// The switch goes before the command's words, so an empty argument list still runs as a plain
// "--json". A caller passes an environment only where the result depends on it, as the machine
// facts do.
CliRun runJson(const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    return runCli(QStringList{QStringLiteral("--json")} + arguments, environment);
}

} // namespace

// Every command, given arguments it cannot take, reports the usage error in the object.
TEST(JsonOutput, UsageErrorsOfEveryCommand)
{
    // A command is a list of words, one or more, so the switch under test is appended to the whole
    // list and the words are joined with blanks only for the trace.
    for (const QStringList& command : listedCommands()) {
        if (command == QStringList{QStringLiteral("help")})
            continue; // takes any words
        const QString name = command.join(QLatin1Char(' '));
        SCOPED_TRACE(qPrintable(name));
        // The command gets no operands here, so this also fixes the precedence: the unknown option
        // is reported, not the missing operands. The whole object is compared, so any key beside
        // "error" would fail the test.
        const CliRun bogus = runJson(command + QStringList{QStringLiteral("--bogus")});
        EXPECT_EQ(bogus.exitCode, 2);
        EXPECT_EQ(jsonOf(bogus), QJsonObject({{QStringLiteral("error"), QStringLiteral("unknown option '--bogus'")}}));

        // Help that is asked for is a result, not an error, hence status 0. Its text must equal,
        // byte for byte, what the same command prints without --json, final newline included.
        const CliRun help = runJson(command + QStringList{QStringLiteral("--help")});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(jsonOf(help).value(QStringLiteral("help")).toString().toUtf8(),
                  runCli(command + QStringList{QStringLiteral("--help")}).output);
    }
    // Usage errors that come from the words themselves rather than from an unknown option. An
    // unknown codec belongs here as well: it exits with 2, unlike a missing file, which exits with
    // 1.
    const struct
    {
        QStringList arguments;
        const char* error;
    } cases[] = {
        {{}, "no command given"},
        {{QStringLiteral("nowhere")}, "unknown command 'nowhere'"},
        {{QStringLiteral("category")}, "usage: orlabrix category PKG"},
        {{QStringLiteral("encode"), QStringLiteral("a"), QStringLiteral("no-such-codec")},
         "unknown codec 'no-such-codec'"},
    };
    for (const auto& c : cases) {
        const CliRun run = runJson(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(jsonOf(run), QJsonObject({{QStringLiteral("error"), QLatin1String(c.error)}}));
    }
}

TEST(JsonOutput, ResultsOfTheCommandsWithoutAPackage)
{
    const QString file = workFolder() + QStringLiteral("/abc.txt");
    writeFile(file, "abc");
    const QString missing = workFolder() + QStringLiteral("/missing");
    const QString appData = appLocalDataFolder(QStringLiteral("orlabrix"));
    const QJsonObject abc{{QStringLiteral("file"), file},
                          {QStringLiteral("md5"), QStringLiteral("900150983cd24fb0d6963f7d28e17f72")}};
    // Each row gives the arguments, the exit status and the complete object. In the row with a
    // missing file, the good file keeps its digest in "files", the missing one gets its own
    // "error", and the same text is repeated at the top level with status 1. In the editing-folder
    // row "path" is present and null; leaving the key out would not compare equal.
    const struct
    {
        QStringList arguments;
        int exitCode;
        // Key order does not matter in this comparison, but the order inside a QJsonArray does, so
        // the "files" entries must follow the order of the arguments.
        QJsonObject json;
    } cases[] = {
        {{QStringLiteral("md5"), file}, 0, {{QStringLiteral("files"), QJsonArray{abc}}}},
        {{QStringLiteral("md5"), file, missing},
         1,
         {{QStringLiteral("files"),
           QJsonArray{abc, QJsonObject{{QStringLiteral("file"), missing},
                                       {QStringLiteral("error"), QStringLiteral("'%1' does not exist").arg(missing)}}}},
          {QStringLiteral("error"), QStringLiteral("'%1' does not exist").arg(missing)}}},
        {{QStringLiteral("md5"), QStringLiteral("--text"), QStringLiteral("abc")},
         0,
         {{QStringLiteral("text"), QStringLiteral("abc")},
          {QStringLiteral("md5"), QStringLiteral("900150983cd24fb0d6963f7d28e17f72")}}},
        {{QStringLiteral("md5"), QStringLiteral("--text"), QString()},
         1,
         {{QStringLiteral("text"), QString()},
          {QStringLiteral("error"), QStringLiteral("an empty text has no digest")}}},
        {{QStringLiteral("encode"), QStringLiteral("\u4e2d"), QStringLiteral("GBK")},
         0,
         {{QStringLiteral("text"), QStringLiteral("\u4e2d")},
          {QStringLiteral("codec"), QStringLiteral("GBK")},
          {QStringLiteral("encoded"), QStringLiteral("%D6%D0")}}},
        {{QStringLiteral("path"), QStringLiteral("app-data")}, 0, {{QStringLiteral("path"), appData}}},
        {{QStringLiteral("path"), QStringLiteral("editing-folder"), QString(), QStringLiteral("c"),
          QStringLiteral("1")},
         1,
         {{QStringLiteral("path"), QJsonValue()},
          {QStringLiteral("error"),
           QStringLiteral("no editing folder: PROJECT and COMPONENT must not be empty, and the "
                          "editing folder must be known")}}},
        {{QStringLiteral("--version")}, 0, {{QStringLiteral("version"), QStringLiteral(ORLABRIX_VERSION_STRING)}}},
    };
    for (const auto& c : cases) {
        // The trace names the row by its arguments, since the checks below are the same lines for
        // each row.
        SCOPED_TRACE(qPrintable(c.arguments.join(QLatin1Char(' '))));
        const CliRun run = runJson(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(jsonOf(run), c.json) << run.output.constData();
    }
}

// Unknown facts are null, and the operating system is a text.
TEST(JsonOutput, MachineFacts)
{
    // This is a copy, so the changes below reach only the runs that are given it, not the test
    // process or later tests.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
#if defined(Q_OS_WIN)
    // Windows' own platform always has a screen, which both commands give alike.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // The size of the real screen is not known beforehand, so the value from this run serves as
    // the expected value for the full "machine" run below.
    const CliRun screens = runJson({QStringLiteral("machine"), QStringLiteral("resolution")}, environment);
    EXPECT_EQ(screens.exitCode, 0);
    const QJsonValue resolution = jsonOf(screens).value(QStringLiteral("resolution"));
    // Without this check two null resolutions would compare equal below, and the test would pass
    // with no screen found.
    EXPECT_TRUE(resolution.isString()) << screens.output.constData();
    const CliRun machine = runJson({QStringLiteral("machine")}, environment);
    EXPECT_EQ(machine.exitCode, 0);
    EXPECT_EQ(jsonOf(machine), QJsonObject({{QStringLiteral("deviceId"), QJsonValue()},
                                            {QStringLiteral("operatingSystem"), QSysInfo::prettyProductName()},
                                            {QStringLiteral("resolution"), resolution}}));
#else
    // Each of the three could give the run a screen: the first two name a display, and the last
    // can select a platform such as offscreen. All must go for the resolution to be unknown.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    // Asked for all facts, the command succeeds although one is unknown, and shows that one as
    // null. Asked for the resolution alone, as below, the same lack is a failure with status 1 and
    // an "error" beside the null.
    const CliRun machine = runJson({QStringLiteral("machine")}, environment);
    EXPECT_EQ(machine.exitCode, 0);
    EXPECT_EQ(jsonOf(machine), QJsonObject({{QStringLiteral("deviceId"), QJsonValue()},
                                            {QStringLiteral("operatingSystem"), QSysInfo::prettyProductName()},
                                            {QStringLiteral("resolution"), QJsonValue()}}));
    const CliRun screens = runJson({QStringLiteral("machine"), QStringLiteral("resolution")}, environment);
    EXPECT_EQ(screens.exitCode, 1);
    EXPECT_EQ(jsonOf(screens),
              QJsonObject({{QStringLiteral("resolution"), QJsonValue()},
                           {QStringLiteral("error"),
                            QStringLiteral("no screen is known: no display is given; point DISPLAY at a "
                                           "running X server, or set QT_QPA_PLATFORM=offscreen for "
                                           "Qt's virtual screen")}}));
#endif
    // Shared by both platforms, and run last because it adds to the environment that the steps
    // above needed without this variable. The virtual screen has a known size, so here the exact
    // value can be checked.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const CliRun offscreen = runJson({QStringLiteral("machine"), QStringLiteral("resolution")}, environment);
    EXPECT_EQ(offscreen.exitCode, 0);
    EXPECT_EQ(jsonOf(offscreen),
              QJsonObject({{QStringLiteral("resolution"), QString::fromLatin1(offscreenResolution())}}));
}
