/*
 * Writes the manual page as one string of roff source, from the same command table, option lists
 * and notes as the help texts. Text from those sources goes through roff(), while the literal
 * pieces around it already carry their own escapes and macros and must not. manPage() appends the
 * sections in the order in which they are read; the helpers return finished fragments that end in
 * a line end, since a macro has to start a line.
 */
#include "core/ManPage.h"

#include "core/Help.h"

#include <algorithm>

namespace orlabrix::cli {

namespace {

// Text as roff reads it literally: backslashes and minus signs escaped, and no line
// that starts with a control character.
QString roff(const QString& text)
{
    QString escaped = text;
    // Backslashes must be escaped first. The other way round, "-" would become "\-" and then
    // "\e-", which prints a backslash.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\e")).replace(QLatin1Char('-'), QStringLiteral("\\-"));
    QStringList lines = escaped.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        // A line that starts with "." or "'" would be read as a request. The zero-width "\&" goes
        // in after the escaping, or its own backslash would be escaped too.
        if (line.startsWith(QLatin1Char('.')) || line.startsWith(QLatin1Char('\'')))
            line.prepend(QStringLiteral("\\&"));
    }
    return lines.join(QLatin1Char('\n'));
}

// Paragraphs split by an empty line, each its own indented paragraph, without the
// blanks at their ends.
QString paragraphs(const QString& text, const QString& macro)
{
    QString page;
    // Empty parts are skipped, so a command without a description adds no lone macro.
    for (const QString& paragraph : text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts))
        page += macro + QLatin1Char('\n') + roff(paragraph.trimmed()) + QLatin1Char('\n');
    return page;
}

// Tells whether optionList() would give anything, so that a command with only hidden options gets
// no empty "Options:" heading.
bool anyShown(const std::vector<Option>& options)
{
    return std::any_of(options.begin(), options.end(), [](const Option& option) { return !option.hidden; });
}

QString optionList(const std::vector<Option>& options, const QString& macro)
{
    QString page;
    for (const Option& option : options) {
        if (option.hidden)
            continue;
        // The font changes are put in after roff(), which would escape their backslashes. "-h,
        // --help" becomes "\-h, \-\-help", and then each spelling is bold with the comma between
        // them in the normal font.
        page += macro + QStringLiteral("\n\\fB")
                + roff(option.name).replace(QStringLiteral(", "), QStringLiteral("\\fR, \\fB")) + QStringLiteral("\\fR")
                + (option.value.isEmpty() ? QString() : QStringLiteral(" \\fI%1\\fR").arg(roff(option.value)))
                + QLatin1Char('\n') + roff(option.help) + QLatin1Char('\n');
    }
    return page;
}

} // namespace

QString manPage(const CommandList& commands, const QString& version)
{
    QString page = QStringLiteral(
                       ".\\\" orlabrix(1), written by orlabrix --man from its command table\n"
                       ".TH ORLABRIX \"1\" \"\" \"orlabrix %1\" \"User Commands\"\n")
                       .arg(version);
    // The NAME line takes a phrase, not a sentence, so the summary is put in lower case and loses
    // its full stop.
    page += QStringLiteral(".SH NAME\norlabrix \\- ") + roff(programSummary().toLower().chopped(1))
            + QStringLiteral(
                "\n.SH SYNOPSIS\n.B orlabrix\n\\fICOMMAND\\fR [\\fIOPTION\\fR...] [\\fIARGUMENT\\fR...]\n"
                ".br\n.B orlabrix help\n[\\fICOMMAND\\fR...]\n");
    page += QStringLiteral(".SH DESCRIPTION\n") + roff(programSummary())
            + QStringLiteral(
                "\nEach command below prints its result on standard output, and with \\fB\\-\\-json\\fR "
                "as one JSON object.\n");
    page += QStringLiteral(".SH COMMANDS\n");
    for (const Command& command : commandsUnder(commands, {})) {
        page += QStringLiteral(".TP\n.B ") + roff(synopsis(command)) + QLatin1Char('\n');
        QString summary = command.summary;
        if (!summary.isEmpty())
            summary[0] = summary[0].toUpper();
        page += roff(summary) + QStringLiteral(".\n");
        // The .IP macro keeps these paragraphs indented under the command's .TP entry; .PP would
        // return them to the margin.
        page += paragraphs(command.description, QStringLiteral(".IP"));
        if (anyShown(command.options)) {
            // .RS moves the option list one level in, and .RE must close it, or everything after
            // it would stay indented.
            page += QStringLiteral(".IP\nOptions:\n.RS\n") + optionList(command.options, QStringLiteral(".TP"))
                    + QStringLiteral(".RE\n");
        }
        if (!command.failure.isEmpty())
            page += QStringLiteral(".IP\nExit status 1: ") + roff(command.failure) + QStringLiteral(".\n");
        if (command.writesPackage)
            page += QStringLiteral(".IP\nExit status 3: ") + roff(changedUnreportedStatus()) + QStringLiteral(".\n");
        if (!command.example.isEmpty())
            page += QStringLiteral(".IP\nExample: \\fBorlabrix ") + roff(command.example) + QStringLiteral("\\fR\n");
    }
    page += QStringLiteral(".SH OPTIONS\n") + optionList(programOptions(), QStringLiteral(".TP"));
    page += QStringLiteral(".PP\nEvery command takes:\n") + optionList(commonOptions(), QStringLiteral(".TP"));
    page += QStringLiteral(
        ".SH \"EXIT STATUS\"\n.TP\n0\ndone\n.TP\n1\nthe operation reported failure, "
        "with one line on standard error\n.TP\n2\nusage error\n");
    // Named only if some visible command can end with status 3, as in the overview help.
    const QString changing = commandsThatChangePackages(commands);
    if (!changing.isEmpty())
        page += QStringLiteral(".TP\n3\n") + roff(changedUnreportedStatus())
                + QStringLiteral(" (%1), with one line on standard error\n").arg(roff(changing));
    page += QStringLiteral(".SH NOTES\n");
    // The notes go in unwrapped, because roff fills the lines to the reader's width itself.
    for (const QString& note : generalNotes())
        page += QStringLiteral(".PP\n") + roff(note) + QLatin1Char('\n');
    page += QStringLiteral(".SH \"SEE ALSO\"\n\\fBunzip\\fR(1), \\fBmd5sum\\fR(1)\n");
    return page;
}

} // namespace orlabrix::cli
