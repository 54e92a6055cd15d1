// The man page and the bash completion, both written by orlabrix from the table that
// its help comes from.
#include "support/CliSupport.h"
#include "support/RequiredProgram.h"

#include <gtest/gtest.h>

#include <orlabrix/version.h>

#include <QSet>

using namespace orlabrix::test;

namespace {

// Runs orlabrix with one option and returns its standard output unchanged. The checks do not stop
// the test, so after a failed run the caller still gets whatever was printed; the option is named
// in the message because several tests come through here.
QByteArray programOutput(const char* option)
{
    const CliRun run = runCli({QLatin1String(option)});
    EXPECT_EQ(run.exitCode, 0) << option;
    EXPECT_EQ(run.errors, QByteArray()) << option;
    return run.output;
}

// Writes text the way the page spells it, with each hyphen escaped, so "update-family" becomes
// "update\-family". The argument is taken by value because replace() edits the string in place.
QString roff(QString text)
{
    return text.replace(QLatin1Char('-'), QStringLiteral("\\-"));
}

// What bash completes for line (the text before the cursor), with the script sourced,
// one completion a line, sorted, in the folder folder.
QStringList completions(const QString& line, const QString& folder = workFolder())
{
    // The script is written afresh on each call and kept in the working folder, even when bash
    // runs in another one, so that it does not turn up among the file names offered there.
    const QString script = workFolder() + QStringLiteral("/orlabrix.bash");
    writeFile(script, programOutput("--bash-completion"));
    QByteArray output;
    QByteArray errors;
    // After -c's script, "bash" becomes $0, the completion script $1 and the line $2, so neither
    // needs quoting. read drops a trailing blank, so an empty word is added to stand for the one
    // being started: "orlabrix path " gives three words and COMP_CWORD 2, while "orlabrix pa"
    // gives two and COMP_CWORD 1. The status at the end is that of sort, which is why standard
    // error is checked too.
    const int status =
        runProgram(QStringLiteral("bash"),
                   {QStringLiteral("-c"),
                    QStringLiteral(
                        "source \"$1\" || exit 9; read -ra COMP_WORDS <<< \"$2\"; [[ $2 == *' ' ]] && COMP_WORDS+=('');"
                        " COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _orlabrix; printf '%s\\n' \"${COMPREPLY[@]}\" | sort"),
                    QStringLiteral("bash"), script, line},
                   &output, &errors, folder);
    EXPECT_EQ(status, 0) << errors.constData();
    EXPECT_EQ(errors, QByteArray());
    // With no completions printf still prints one newline; skipping empty parts turns that into an
    // empty list instead of a list with one empty word.
    QStringList words = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return words;
}

// Puts an expected list in order, as completions() returns its words sorted. Duplicates are kept,
// so a word offered twice still makes a comparison fail.
QStringList sorted(QStringList words)
{
    words.sort();
    return words;
}

} // namespace

TEST(ManPage, DescribesEveryCommandAsItsHelpDoes)
{
    const QString page = QString::fromUtf8(programOutput("--man"));
    EXPECT_TRUE(page.contains(QStringLiteral("\n.TH ORLABRIX \"1\" \"\" \"orlabrix " ORLABRIX_VERSION_STRING "\"")))
        << qPrintable(page.left(200));
    // The newline before .SH matters, since roff takes a request only at the start of a line. The
    // quotes around EXIT STATUS are part of the text looked for.
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS", "\"EXIT STATUS\"", "NOTES"})
        EXPECT_TRUE(page.contains(QStringLiteral("\n.SH %1\n").arg(QLatin1String(section)))) << section;
    for (const QStringList& command : listedCommands()) {
        const QString name = command.join(QLatin1Char(' '));
        SCOPED_TRACE(qPrintable(name));
        const QString help = QString::fromUtf8(runCli(command + QStringList{QStringLiteral("--help")}).output);
        // The help's usage line without "[OPTION...]" is the page's item.
        const QString usage = help.section(QLatin1Char('\n'), 0, 0).mid(int(qstrlen("Usage: orlabrix ")));
        EXPECT_TRUE(page.contains(
            QStringLiteral("\n.TP\n.B %1\n").arg(roff(QString(usage).remove(QStringLiteral(" [OPTION...]"))))))
            << qPrintable(usage);
        // The text after the example heading, cut at its first line end. Every listed command
        // therefore needs an example in its help, and the page must show the same one.
        const QString example =
            help.section(QStringLiteral("\nExample:\n  orlabrix "), 1).section(QLatin1Char('\n'), 0, 0);
        EXPECT_TRUE(page.contains(QStringLiteral("\n.IP\nExample: \\fBorlabrix %1\\fR\n").arg(roff(example))))
            << qPrintable(example);
    }
    // The hyphen is looked for in its escaped form, because that is how the page would hold it.
    EXPECT_FALSE(page.contains(QStringLiteral("in\\-process")));
}

// groff reads the page without a warning.
TEST(ManPage, FormatsWithoutWarnings)
{
    ORLABRIX_REQUIRE_PROGRAM("groff");
    const QString path = workFolder() + QStringLiteral("/orlabrix.1");
    writeFile(path, programOutput("--man"));
    QByteArray errors;
    // -ww turns on all warnings and -z drops the formatted page, so no output is collected.
    // Warnings alone do not change groff's exit status, so the check for empty standard error is
    // the one that catches them.
    EXPECT_EQ(runProgram(QStringLiteral("groff"),
                         {QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral("-ww"), QStringLiteral("-z"),
                          path},
                         nullptr, &errors),
              0);
    EXPECT_EQ(errors, QByteArray());
}

TEST(BashCompletion, CompletesTheCommandWords)
{
    ORLABRIX_REQUIRE_PROGRAM("bash");
    // Commands such as those under "path" share their first word, which must be offered once; the
    // set removes the repeats.
    QSet<QString> first;
    QStringList pathWords;
    for (const QStringList& command : listedCommands()) {
        first.insert(command.constFirst());
        // Relies on each listed "path" command having a second word; at(1) must not be reached
        // with a shorter list.
        if (command.constFirst() == QLatin1String("path"))
            pathWords += command.at(1);
    }
    QStringList firstWords = first.values();
    EXPECT_EQ(completions(QStringLiteral("orlabrix ")), sorted(firstWords));
    EXPECT_EQ(completions(QStringLiteral("orlabrix path ")), sorted(pathWords));
    // A leading --json, or help in front, must not shift which words are offered next.
    EXPECT_EQ(completions(QStringLiteral("orlabrix --json path ")), sorted(pathWords));
    EXPECT_EQ(completions(QStringLiteral("orlabrix help path ")), sorted(pathWords));
    EXPECT_EQ(completions(QStringLiteral("orlabrix pa")), QStringList{QStringLiteral("path")});
    EXPECT_EQ(completions(QStringLiteral("orlabrix machine ")), QStringList{QStringLiteral("resolution")});
    // Nothing may follow a complete "path app-data", so nothing is offered.
    EXPECT_EQ(completions(QStringLiteral("orlabrix path app-data ")), QStringList());
}

TEST(BashCompletion, CompletesOptionsAndFiles)
{
    ORLABRIX_REQUIRE_PROGRAM("bash");
    // A folder of its own, so that the file names offered can only be these three: one with a
    // blank, which must stay one completion, and one that starts like an option.
    const QString folder = workFolder() + QStringLiteral("/packages");
    writeFile(folder + QStringLiteral("/pkg one.zip"));
    writeFile(folder + QStringLiteral("/pkg-two.zip"));
    writeFile(folder + QStringLiteral("/-dash.zip"));
    // A word starting with a hyphen completes to options, so "-dash.zip" is not offered. --version
    // is offered only before a command; after "category" it is gone.
    EXPECT_EQ(completions(QStringLiteral("orlabrix -"), folder),
              sorted({QStringLiteral("--help"), QStringLiteral("--version"), QStringLiteral("--json")}));
    EXPECT_EQ(completions(QStringLiteral("orlabrix category --"), folder),
              sorted({QStringLiteral("--help"), QStringLiteral("--json")}));
    EXPECT_EQ(completions(QStringLiteral("orlabrix md5 --t"), folder), QStringList{QStringLiteral("--text")});
    EXPECT_EQ(completions(QStringLiteral("orlabrix update-family pkg-two.zip --f"), folder),
              QStringList{QStringLiteral("--force")});
    EXPECT_EQ(completions(QStringLiteral("orlabrix category pk"), folder),
              sorted({QStringLiteral("pkg one.zip"), QStringLiteral("pkg-two.zip")}));
    EXPECT_EQ(completions(QStringLiteral("orlabrix update-family pkg-two.zip pkg-"), folder),
              QStringList{QStringLiteral("pkg-two.zip")});
    // After "--" a hyphen no longer starts an option, so the same "-" now completes to the file.
    EXPECT_EQ(completions(QStringLiteral("orlabrix category -- -"), folder), QStringList{QStringLiteral("-dash.zip")});
    // The operand of encode is a text, not a file, so nothing is offered although two names start
    // with "pk".
    EXPECT_EQ(completions(QStringLiteral("orlabrix encode pk"), folder), QStringList());
}
