/*
 * Runs the orlabrix program and checks its command line from outside: exit codes, exact output and
 * the wording of errors. Wrong usage is table-driven, with three sets of UsageCase values feeding
 * the one UsageError test. The help tests take their commands from listedCommands(), so a command
 * it returns is checked without a change here. Several tests first take one run's output as the
 * reference and then require other spellings of the same request to give the same bytes.
 */
#include "support/CliSupport.h"
#include "support/RequiredProgram.h"

#include <orlabrix/version.h>

#include <gtest/gtest.h>

using namespace orlabrix::test;

namespace {

struct UsageCase
{
    const char* name;
    QStringList arguments;
    // What must follow "orlabrix: " at the start of stderr. A message ending in a line end fixes
    // the whole first line, so an unwanted suggestion after it fails; one without leaves the rest
    // of the line open.
    const char* message;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UsageCase. A failing case is then shown by its name.
void PrintTo(const UsageCase& c, std::ostream* out)
{
    *out << c.name;
}

// Carries nothing but the parameter. The sets CommandLine, UnknownCommands and Options all run the
// same test body on it, so a change to that body changes the rule for all three.
class UsageError : public ::testing::TestWithParam<UsageCase>
{};

} // namespace

TEST(CommandLine, HelpListsTheCommands)
{
    for (const char* option : {"--help", "-h"}) {
        const CliRun run = runCli({QLatin1String(option)});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.output.startsWith("Usage: orlabrix COMMAND")) << run.output.constData();
        // The line end and two blanks before the name and the blank after it match an entry of the
        // command list, not a mention of the command in running text.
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

// orlabrix's own options may come before the command, as git's do; -V there prints
// the version and runs nothing, unless a help is asked for too.
TEST(CommandLine, ItsOwnOptionsMayStandBeforeTheCommand)
{
    // These two runs supply the expected text for the cases below, so the wording of the help can
    // change without a change here.
    const CliRun versionRun = runCli({QStringLiteral("--version")});
    const CliRun categoryHelpRun = runCli({QStringLiteral("category"), QStringLiteral("--help")});
    const QByteArray version = versionRun.output;
    const QByteArray categoryHelp = categoryHelpRun.output;
    // Stop here if a reference run went wrong: a program that printed nothing in every run would
    // otherwise match its own empty output in the cases below.
    ASSERT_TRUE(version.startsWith("orlabrix ")) << version.constData() << qPrintable(versionRun.ending);
    ASSERT_EQ(categoryHelpRun.exitCode, 0) << qPrintable(categoryHelpRun.ending);
    // The order of precedence: help wins over -V on either side of the command, and -V wins over
    // the command, even one that is unknown ("frobnicate") or a group that would list its members
    // ("path"). With --json the version becomes an object; its expected text is joined from
    // adjacent literals, so ORLABRIX_VERSION_STRING has to be a string literal.
    const struct
    {
        QStringList arguments;
        QByteArray output;
    } cases[] = {
        {{QStringLiteral("-V"), QStringLiteral("category")}, version},
        {{QStringLiteral("--version"), QStringLiteral("category"), QStringLiteral("missing.zip")}, version},
        {{QStringLiteral("-V"), QStringLiteral("path")}, version},
        {{QStringLiteral("-V"), QStringLiteral("frobnicate")}, version},
        {{QStringLiteral("--json"), QStringLiteral("-V"), QStringLiteral("category")},
         "{\"version\":\"" ORLABRIX_VERSION_STRING "\"}\n"},
        {{QStringLiteral("-V"), QStringLiteral("category"), QStringLiteral("--help")}, categoryHelp},
        {{QStringLiteral("-h"), QStringLiteral("category")}, categoryHelp},
        {{QStringLiteral("--help"), QStringLiteral("-V"), QStringLiteral("category")}, categoryHelp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.arguments.join(QLatin1Char(' '))));
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.errors, QByteArray());
    }
    // Still checked as orlabrix's options.
    const CliRun bogus = runCli({QStringLiteral("-V"), QStringLiteral("--bogus"), QStringLiteral("category")});
    // -V does not cut the check of the options short. The wrong option stands before the command,
    // so the hint names the program's help and not that of category.
    EXPECT_EQ(bogus.exitCode, 2);
    EXPECT_EQ(bogus.errors, QByteArray("orlabrix: unknown option '--bogus'\nTry 'orlabrix --help'.\n"));
}

TEST(CommandLine, AppDataPrintsTheApplicationLocalDataFolder)
{
    const CliRun run = runCli({QStringLiteral("path"), QStringLiteral("app-data")});
    EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
    // The whole output is compared, so the path must be followed by exactly one line end.
    EXPECT_EQ(QString::fromUtf8(run.output), appLocalDataFolder(QStringLiteral("orlabrix")) + QLatin1Char('\n'));
}

// One rule for every kind of wrong usage: exit code 2, nothing on stdout, so that a script reading
// it never takes an error for a result, and the reason on stderr. Only the start of stderr is
// compared, as a hint may follow the message.
TEST_P(UsageError, ExitsWithTwoAndOneLineOfExplanation)
{
    const UsageCase& c = GetParam();
    const CliRun run = runCli(c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.output.isEmpty());
    // The outer QByteArray makes a byte array of the sum even where Qt's string builder leaves a
    // concatenation as an expression still to be evaluated.
    EXPECT_TRUE(run.errors.startsWith(QByteArray(QByteArray("orlabrix: ") + c.message))) << run.errors.constData();
}

// Names only need to be unique within one set, as the set's own name comes first in the full name
// of a test. The function at the end turns the case's name into the last part, which makes a
// single case easy to select with a filter.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, UsageError,
    ::testing::Values(UsageCase{"NoCommand", {}, "no command given"},
                      UsageCase{"UnknownCommand", {QStringLiteral("frobnicate")}, "unknown command 'frobnicate'"},
                      UsageCase{"UnknownSubCommand",
                                {QStringLiteral("path"), QStringLiteral("nowhere")},
                                "unknown command 'path nowhere'"},
                      UsageCase{"TooManyArguments",
                                {QStringLiteral("path"), QStringLiteral("app-data"), QStringLiteral("x")},
                                "usage: orlabrix path app-data"}),
    [](const ::testing::TestParamInfo<UsageCase>& testCase) { return std::string(testCase.param.name); });

// An unknown command is named alone, without the arguments after it, and the commands
// it is close to are suggested: those it begins, else those a slip or two away.
INSTANTIATE_TEST_SUITE_P(
    UnknownCommands, UsageError,
    ::testing::Values(
        UsageCase{"ArgumentsAreNotPartOfTheName",
                  {QStringLiteral("frobnicate"), QStringLiteral("pkg.zip")},
                  "unknown command 'frobnicate'\n"},
        UsageCase{"ABeginningSuggestsTheCommand",
                  {QStringLiteral("cat"), QStringLiteral("pkg.zip")},
                  "unknown command 'cat'; did you mean 'category'?\n"},
        UsageCase{"ASwapSuggestsTheCommand",
                  {QStringLiteral("categroy"), QStringLiteral("pkg.zip")},
                  "unknown command 'categroy'; did you mean 'category'?\n"},
        UsageCase{"AMissingLetterSuggestsTheCommand",
                  {QStringLiteral("pth"), QStringLiteral("app-data")},
                  "unknown command 'pth'; did you mean 'path'?\n"},
        UsageCase{"CaseIsASlip",
                  {QStringLiteral("Category"), QStringLiteral("pkg.zip")},
                  "unknown command 'Category'; did you mean 'category'?\n"},
        UsageCase{"EveryCommandItBeginsIsSuggested",
                  {QStringLiteral("c"), QStringLiteral("pkg.zip")},
                  "unknown command 'c'; did you mean 'category' or 'check'?\n"},
        UsageCase{"TooFarFromAnyCommand", {QStringLiteral("x")}, "unknown command 'x'\n"},
        UsageCase{"InAGroupTheGroupIsNamedToo",
                  {QStringLiteral("path"), QStringLiteral("nowhere"), QStringLiteral("x")},
                  "unknown command 'path nowhere'\n"},
        UsageCase{"InAGroupItsMembersAreSuggested",
                  {QStringLiteral("path"), QStringLiteral("edit"), QStringLiteral("p"), QStringLiteral("c"),
                   QStringLiteral("3")},
                  "unknown command 'path edit'; did you mean 'path editing-folder' or 'path editing-file'?\n"},
        UsageCase{"BelowACommandItsMembersAreSuggested",
                  {QStringLiteral("machine"), QStringLiteral("resolutoin")},
                  "unknown command 'machine resolutoin'; did you mean 'machine resolution'?\n"},
        UsageCase{"HelpSuggestsToo",
                  {QStringLiteral("help"), QStringLiteral("categroy")},
                  "unknown command 'categroy'; did you mean 'category'?\n"},
        UsageCase{"HelpOfACommandAndAWordMore",
                  {QStringLiteral("help"), QStringLiteral("category"), QStringLiteral("x")},
                  "unknown command 'category x'\n"}),
    [](const ::testing::TestParamInfo<UsageCase>& testCase) { return std::string(testCase.param.name); });

namespace {

// Gives a command's words as they are typed and as the help prints them: {"path", "app-data"}
// becomes "path app-data".
QString words(const QStringList& arguments)
{
    return arguments.join(QLatin1Char(' '));
}

} // namespace

TEST(CommandLine, HelpListsEveryCommandOnce)
{
    const QList<QStringList> commands = listedCommands();
    QStringList names;
    for (const QStringList& command : commands)
        names += words(command);
    // count() compares whole entries, so "machine" is not found again in "machine resolution". A
    // result of 0 means that the command is not listed, 2 that it is listed twice. The names here
    // are a required minimum: a further command in the list does not fail the test.
    for (const char* name : {"category", "family-xml", "app-info", "update-family", "md5", "encode", "path app-data",
                             "path legend-thumbnail", "machine", "machine resolution", "help"})
        EXPECT_EQ(names.count(QLatin1String(name)), 1) << name << " in " << qPrintable(names.join(QLatin1Char(',')));
}

// The three ways to ask give the same text, which covers what a user needs, and the
// command itself does not run (it would read "--help" as a file).
TEST(CommandLine, EveryCommandHasItsOwnHelp)
{
    // With an empty list this loop would check nothing and pass; HelpListsEveryCommandOnce is the
    // test that fails then. The list includes help itself, so "help help" and "help --help" are
    // covered too.
    for (const QStringList& command : listedCommands()) {
        const QString name = words(command);
        SCOPED_TRACE(qPrintable(name));
        const CliRun help = runCli(command + QStringList{QStringLiteral("--help")});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.errors, QByteArray());
        const QString text = QString::fromUtf8(help.output);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Usage: orlabrix %1 ").arg(name))) << qPrintable(text);
        // The leading line ends tie each part to the start of a line. The exit status part also
        // requires status 0 to come directly below its heading, and the example has to begin with
        // the command it belongs to.
        for (const QString& part :
             {QStringLiteral("\nOptions:\n"), QStringLiteral("\n  --json "), QStringLiteral("\n  -h, --help "),
              QStringLiteral("\nExit status:\n  0  "), QStringLiteral("\n  2  usage error\n"),
              QStringLiteral("\nExample:\n  orlabrix %1").arg(name)})
            EXPECT_TRUE(text.contains(part)) << qPrintable(part);
        EXPECT_EQ(runCli(command + QStringList{QStringLiteral("-h")}).output, help.output);
        EXPECT_EQ(runCli(QStringList{QStringLiteral("help")} + command).output, help.output);
        // Help wins wherever it stands, and over arguments that would be wrong.
        EXPECT_EQ(runCli(command + QStringList{QStringLiteral("x"), QStringLiteral("--help")}).output, help.output);
    }
}

// Exit status 3 (the package updated, its report not written) is listed by the one
// command that can give it, in its help and its item of the man page, and by the
// program's help and the page's list of statuses.
TEST(CommandLine, ExitStatusThreeIsListedWhereItCanCome)
{
    // Spelled as the help prints it, with two blanks after the number. mid(3) drops "3  " and
    // leaves the sentence alone for the man page, which sets the number apart.
    const QString three = QStringLiteral("3  the package was updated, but the report could not be written");
    for (const QStringList& command : listedCommands()) {
        const QString name = words(command);
        SCOPED_TRACE(qPrintable(name));
        const QString help = QString::fromUtf8(runCli(command + QStringList{QStringLiteral("--help")}).output);
        // For update-family the entry must come directly below status 2. For every other command
        // no line of the help may start with status 3, whatever its wording.
        if (name == QLatin1String("update-family"))
            EXPECT_TRUE(help.contains(QStringLiteral("\n  2  usage error\n  ") + three)) << qPrintable(help);
        else
            EXPECT_FALSE(help.contains(QStringLiteral("\n  3  "))) << qPrintable(help);
    }
    const QString overview = QString::fromUtf8(runCli({QStringLiteral("--help")}).output);
    // simplified() turns each line break and run of blanks into one blank, so the place where the
    // help wraps its lines does not matter. The expected text needs the same treatment: "3  the
    // package" becomes "3 the package".
    EXPECT_TRUE(overview.simplified().contains(QStringLiteral("2 usage error, ") + three.simplified()
                                               + QStringLiteral(" (update-family).")))
        << qPrintable(overview);
    const QString page = QString::fromUtf8(runCli({QStringLiteral("--man")}).output);
    // The first section() drops everything up to the heading, the second everything from the next
    // heading on. If the heading is missing, the first gives an empty string and the check below
    // fails, so the text cannot be found in some other part of the page.
    const QString statuses =
        page.section(QStringLiteral("\n.SH \"EXIT STATUS\"\n"), 1).section(QStringLiteral("\n.SH "), 0, 0);
    EXPECT_TRUE(statuses.contains(QStringLiteral("\n.TP\n3\n") + three.mid(3))) << qPrintable(statuses);
    // The page writes the hyphen of the name as "\-", so a search for the plain name would find
    // nothing here. The item runs up to the next one that opens with .TP and .B.
    const QString item =
        page.section(QStringLiteral("\n.TP\n.B update\\-family "), 1).section(QStringLiteral("\n.TP\n.B "), 0, 0);
    EXPECT_TRUE(item.contains(QStringLiteral("\n.IP\nExit status 3: ") + three.mid(3))) << qPrintable(item);
    // Counted over the whole page: together with the check above, this shows that no other
    // command's item carries the note.
    EXPECT_EQ(page.count(QStringLiteral("Exit status 3: ")), 1);
}

TEST(CommandLine, AGroupOfCommandsListsItsMembers)
{
    const QList<QStringList> ways = {{QStringLiteral("path")},
                                     {QStringLiteral("path"), QStringLiteral("--help")},
                                     {QStringLiteral("help"), QStringLiteral("path")}};
    QByteArray first;
    for (const QStringList& arguments : ways) {
        SCOPED_TRACE(qPrintable(words(arguments)));
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.errors, QByteArray());
        EXPECT_TRUE(run.output.startsWith("Usage: orlabrix path COMMAND")) << run.output.constData();
        // The full "path " in front keeps "download" from being found in "xml-download", and
        // "thumbnail" in "legend-thumbnail"; the blank behind ends the name.
        for (const char* member : {"app-data", "download", "xml-download", "thumbnail", "editing-folder",
                                   "editing-file", "legend-thumbnail"})
            EXPECT_TRUE(run.output.contains(QByteArray(QByteArray("\n  path ") + member + ' '))) << member;
        EXPECT_FALSE(run.output.contains("\n  category ")) << run.output.constData();
        // The first way, plain "path", sets the text that the other two must repeat. If its output
        // were empty, the check of the usage line above would already have failed.
        if (first.isEmpty())
            first = run.output;
        EXPECT_EQ(run.output, first);
    }
    const CliRun help = runCli({QStringLiteral("help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output, runCli({QStringLiteral("--help")}).output);
}

// Each case: the arguments, and the start of the first line on stderr.
INSTANTIATE_TEST_SUITE_P(
    Options, UsageError,
    ::testing::Values(
        UsageCase{"UnknownOptionAlone", {QStringLiteral("--bogus")}, "unknown option '--bogus'\n"},
        UsageCase{"UnknownOptionOfACommand",
                  {QStringLiteral("category"), QStringLiteral("--bogus"), QStringLiteral("x.zip")},
                  "unknown option '--bogus'\n"},
        UsageCase{"UnknownShortOption",
                  {QStringLiteral("md5"), QStringLiteral("-x"), QStringLiteral("f")},
                  "unknown option '-x'\n"},
        UsageCase{"OptionWithAValue",
                  {QStringLiteral("category"), QStringLiteral("--json=yes"), QStringLiteral("x")},
                  "unknown option '--json=yes'\n"},
        UsageCase{"VersionIsNotACommandOption",
                  {QStringLiteral("category"), QStringLiteral("-V"), QStringLiteral("x")},
                  "unknown option '-V'\n"},
        UsageCase{"OptionOfAnotherCommand",
                  {QStringLiteral("category"), QStringLiteral("--text"), QStringLiteral("x")},
                  "unknown option '--text'\n"},
        UsageCase{"ControlCharactersStayOnTheLine", {QStringLiteral("--bo\ngus")}, "unknown option '--bo\\x0agus'\n"},
        UsageCase{"HelpOfNothing", {QStringLiteral("help"), QStringLiteral("nowhere")}, "unknown command 'nowhere'\n"},
        UsageCase{"CommandWordsAfterTheEnd",
                  {QStringLiteral("--"), QStringLiteral("--help")},
                  "unknown command '--help'; did you mean 'help'?\n"},
        UsageCase{"TextMd5TakesOneText",
                  {QStringLiteral("md5"), QStringLiteral("--text"), QStringLiteral("a"), QStringLiteral("b")},
                  "usage: orlabrix md5 --text TEXT\n"},
        UsageCase{"NumberWithABlank",
                  {QStringLiteral("path"), QStringLiteral("editing-folder"), QStringLiteral("p"), QStringLiteral("c"),
                   QStringLiteral(" 7")},
                  "NUMBER must be a decimal integer, not ' 7'\n"},
        UsageCase{"NumberWithAPlus",
                  {QStringLiteral("path"), QStringLiteral("editing-folder"), QStringLiteral("p"), QStringLiteral("c"),
                   QStringLiteral("+7")},
                  "NUMBER must be a decimal integer, not '+7'\n"},
        UsageCase{"NumberInHexadecimal",
                  {QStringLiteral("path"), QStringLiteral("editing-file"), QStringLiteral("p"), QStringLiteral("c"),
                   QStringLiteral("0x7"), QStringLiteral("n"), QStringLiteral("e")},
                  "NUMBER must be a decimal integer, not '0x7'\n"},
        UsageCase{"NumberInOtherDigits",
                  {QStringLiteral("path"), QStringLiteral("legend-thumbnail"), QStringLiteral("p"), QStringLiteral("c"),
                   QStringLiteral("\u0667"), QStringLiteral("n"), QStringLiteral("e")},
                  "NUMBER must be a decimal integer, not '\u0667'\n"}),
    [](const ::testing::TestParamInfo<UsageCase>& testCase) { return std::string(testCase.param.name); });

// The hint after a usage error names the help that tells more.
TEST(CommandLine, AUsageErrorPointsToTheCommandsHelp)
{
    const CliRun run = runCli({QStringLiteral("category"), QStringLiteral("--bogus")});
    EXPECT_EQ(run.exitCode, 2);
    // Compared as a whole, so nothing may follow the hint. The option comes after a known command,
    // hence that command's help; with the option before the command, the hint is 'orlabrix
    // --help'.
    EXPECT_EQ(run.errors, QByteArray("orlabrix: unknown option '--bogus'\nTry 'orlabrix category --help'.\n"));
}

// After "--" every word is an argument; options may stand anywhere before it.
TEST(CommandLine, DoubleDashEndsTheOptions)
{
    struct Case
    {
        QStringList arguments;
        int exitCode;
        QByteArray output;
    };
    // Named without a folder, since a path in front would hide the leading dash that the test is
    // about. The program therefore has to find the file from the work folder.
    const QString dashed = QStringLiteral("-abc.txt");
    writeFile(workFolder() + QLatin1Char('/') + dashed, "abc");
    // After "--", "--text" is the name of a file that does not exist, hence 1 and not a usage
    // error, and "--json" is the text to digest and no longer asks for JSON. A "--" at the very
    // end is not counted as an argument itself. The last two cases give --json before the command
    // and between its arguments, with the same result.
    const Case cases[] = {
        {{QStringLiteral("md5"), QStringLiteral("--"), dashed}, 0, "900150983cd24fb0d6963f7d28e17f72  -abc.txt\n"},
        {{QStringLiteral("md5"), QStringLiteral("--"), QStringLiteral("--text")}, 1, ""},
        {{QStringLiteral("md5"), QStringLiteral("--text"), QStringLiteral("--"), QStringLiteral("--json")},
         0,
         "31d5e31c2e1e0b3c281f5194f130287e\n"},
        {{QStringLiteral("encode"), QStringLiteral("--"), QStringLiteral("-a b"), QStringLiteral("UTF-8")},
         0,
         "-a%20b\n"},
        {{QStringLiteral("encode"), QStringLiteral("x y"), QStringLiteral("UTF-8"), QStringLiteral("--")},
         0,
         "x%20y\n"},
        {{QStringLiteral("--json"), QStringLiteral("encode"), QStringLiteral("x"), QStringLiteral("UTF-8")},
         0,
         "{\"codec\":\"UTF-8\",\"encoded\":\"x\",\"text\":\"x\"}\n"},
        {{QStringLiteral("encode"), QStringLiteral("x"), QStringLiteral("--json"), QStringLiteral("UTF-8")},
         0,
         "{\"codec\":\"UTF-8\",\"encoded\":\"x\",\"text\":\"x\"}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(words(c.arguments)));
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors.constData();
        EXPECT_EQ(run.output, c.output);
    }
}

// Windows hands a program its arguments as UTF-16, which carries every name.
#if !defined(Q_OS_WIN)
// Bytes that are not UTF-8 cannot reach the library unchanged; the name is refused as
// such rather than reported missing. bash passes the bytes, which QProcess cannot.
TEST(CommandLine, AnArgumentThatIsNotUtf8IsRefusedByName)
{
    // The scripts write raw bytes with $'...', a form of quoting that bash understands and a plain
    // POSIX shell need not.
    ORLABRIX_REQUIRE_PROGRAM("bash");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORLABRIX"), QStringLiteral(ORLABRIX_CLI_PATH));
    // LC_ALL overrides the other locale variables, so the outcome does not depend on the host's
    // settings. In a Latin-1 locale, for one, the byte ff would be a valid letter and nothing
    // would be refused.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // bash turns \xff into a single byte, while the expected message holds it as four printed
    // characters. The first script creates the file, so the refusal cannot come from its absence.
    // In the second, c3 a9 is a valid "é" but the lone e9 after it is not, and the message then
    // escapes all three bytes. The third passes the valid pair alone and has to succeed: an empty
    // errors field marks that.
    const struct
    {
        const char* script;
        QByteArray errors;
    } cases[] = {
        {"printf x > $'\\xff.bin'; \"$ORLABRIX\" md5 $'\\xff.bin'",
         "orlabrix: cannot take the argument '\\xff.bin': it is not valid in the locale's encoding\n"
         "Try 'orlabrix --help'.\n"},
        {"\"$ORLABRIX\" category -- $'caf\\xc3\\xa9\\xe9.zip'",
         "orlabrix: cannot take the argument 'caf\\xc3\\xa9\\xe9.zip': it is not valid in the locale's encoding\n"
         "Try 'orlabrix --help'.\n"},
        {"\"$ORLABRIX\" md5 --text $'caf\\xc3\\xa9'", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        QByteArray output;
        QByteArray errors;
        const int status = runProgramWithEnvironment(environment, QStringLiteral("bash"),
                                                     {QStringLiteral("-c"), QLatin1String(c.script)}, &output, &errors);
        // The script's status is that of its last command, which is the orlabrix run, so the
        // printf before it does not affect the result.
        EXPECT_EQ(status, c.errors.isEmpty() ? 0 : 2);
        EXPECT_EQ(errors, c.errors);
        // The accepted text prints its digest, which is not compared here; only a refusal must
        // leave stdout empty.
        if (!c.errors.isEmpty()) {
            EXPECT_EQ(output, QByteArray());
        }
    }
}
#endif
