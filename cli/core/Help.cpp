/*
 * Builds the help texts as plain strings from the command table and answers the help command with
 * them. help() chooses between the overview, one command's page and a group's list, or falls back
 * to the unknown-command message. The pages share the table and wrapping helpers, and
 * commandsUnder() is the filter that keeps hidden commands out of their lists. The option lists,
 * the notes and the status text are functions of their own because the man page uses them too, so
 * a change of wording here shows in both.
 */
#include "core/Help.h"

#include "core/CommandSuggestion.h"

#include <algorithm>

namespace orlabrix::cli {

namespace {

// Takes its own copy of the options, since it erases the hidden ones. That happens before the
// width is measured, so a long hidden option cannot push the help column to the right.
QString optionTable(std::vector<Option> options)
{
    options.erase(std::remove_if(options.begin(), options.end(), [](const Option& option) { return option.hidden; }),
                  options.end());
    const auto spelling = [](const Option& option) {
        return option.value.isEmpty() ? option.name : option.name + QLatin1Char(' ') + option.value;
    };
    int width = 0;
    for (const Option& option : options)
        width = std::max(width, static_cast<int>(spelling(option).size()));
    QString text;
    // A negative field width pads on the right, so every help text starts two blanks after the
    // longest spelling.
    for (const Option& option : options)
        text += QStringLiteral("  %1  %2\n").arg(spelling(option), -width).arg(option.help);
    return text;
}

// A synopsis longer than the column has its summary on a line of its own, so that no
// line is wider than a terminal.
QString commandTable(const CommandList& commands)
{
    constexpr int column = 30;
    QString text;
    for (const Command& command : commands) {
        const QString left = QStringLiteral("  ") + synopsis(command);
        // The 2 keeps at least two blanks before the summary. With the indent counted, a left part
        // of 28 characters still shares the line; one of 29 puts the summary on the next line,
        // indented by 30.
        if (left.size() + 2 <= column)
            text += QStringLiteral("%1%2\n").arg(left, -column).arg(command.summary);
        else
            text += left + QLatin1Char('\n') + QString(column, QLatin1Char(' ')) + command.summary + QLatin1Char('\n');
    }
    return text;
}

// Paragraphs broken into lines of at most width columns, for a terminal; blanks at a
// line's end are dropped.
QString wrapped(const QString& text, int width = 79)
{
    QStringList paragraphs;
    for (const QString& paragraph : text.split(QStringLiteral("\n\n"))) {
        QStringList lines;
        QString current;
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // The 1 is the blank between the words: with width 79, a line of 70 characters takes a
            // word of 8 (79 in all), but a word of 9 starts a new line. A word longer than the
            // width is never cut and gets a line of its own, and the test for an empty line keeps
            // a blank line from appearing before it.
            if (!current.isEmpty() && current.size() + 1 + word.size() > width) {
                lines += current;
                current.clear();
            }
            current += (current.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        lines += current;
        paragraphs += lines.join(QLatin1Char('\n'));
    }
    return paragraphs.join(QStringLiteral("\n\n"));
}

QString capitalised(QString text)
{
    // An empty text has no first character to index, so it is returned as it is.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// The order of the cases matters. No words must be dealt with first, because commandsUnder() would
// take them as the start of every command. A full match comes before a group, so words that are
// both a command and the start of longer ones get the command's page, which lists the commands
// below it as well.
Result help(const Invocation& invocation)
{
    const CommandList commands = allCommands();
    const QStringList& words = invocation.arguments;
    if (words.isEmpty())
        return succeeded(overviewHelp(commands).toUtf8(), {{QStringLiteral("help"), overviewHelp(commands)}});
    for (const Command& command : commands) {
        // A hidden command is passed over here and by commandsUnder(), so asking for its help
        // gives the same usage error as a word that names nothing, unless its words also begin a
        // visible command.
        if (!command.hidden && command.words == words)
            return succeeded(commandHelp(command).toUtf8(), {{QStringLiteral("command"), words.join(QLatin1Char(' '))},
                                                             {QStringLiteral("help"), commandHelp(command)}});
    }
    if (!commandsUnder(commands, words).empty())
        return succeeded(groupHelp(commands, words).toUtf8(),
                         {{QStringLiteral("command"), words.join(QLatin1Char(' '))},
                          {QStringLiteral("help"), groupHelp(commands, words)}});
    return usageFailure(unknownCommandMessage(commands, words));
}

} // namespace

// The ", " between two spellings is a separator that other code relies on: the completion splits
// the name at it, and the man page changes font there. A new option with a short form must be
// written the same way.
std::vector<Option> commonOptions()
{
    return {
        {QStringLiteral("--json"), QStringLiteral("print the result as one JSON object")},
        {QStringLiteral("-h, --help"), QStringLiteral("show this help and exit")},
    };
}

// The last entry, "--", is listed for its explanation only; the bash completion leaves it out of
// the words it offers.
std::vector<Option> programOptions()
{
    return {
        {QStringLiteral("-h, --help"), QStringLiteral("show this help and exit")},
        {QStringLiteral("-V, --version"), QStringLiteral("show the version and exit")},
        {QStringLiteral("--json"), QStringLiteral("with a command: print its result as one JSON object")},
        {QStringLiteral("--"), QStringLiteral("end the options: every word after it is an argument")},
    };
}

// Must end in exactly one full stop: the man page cuts the last character off for its NAME line
// and prints the whole sentence elsewhere.
QString programSummary()
{
    return QStringLiteral("Inspect and mend component packages and the component library's local folders.");
}

CommandList commandsUnder(const CommandList& commands, const QStringList& words)
{
    CommandList found;
    for (const Command& command : commands) {
        // Strictly longer, so a command that equals words is not below itself: "path" finds "path
        // download" but not a command "path". This also keeps std::equal within the command's
        // words, and lets a caller read the word at index words.size() of each command found.
        if (!command.hidden && command.words.size() > words.size()
            && std::equal(words.begin(), words.end(), command.words.begin()))
            found.push_back(command);
    }
    return found;
}

// Starts in lower case and has no full stop, because the callers set it inside a sentence or after
// a status number and add their own punctuation.
QString changedUnreportedStatus()
{
    return QStringLiteral("the package was updated, but the report could not be written");
}

// Empty when no visible command writes a package; the callers test for that and then leave out
// exit status 3 altogether.
QString commandsThatChangePackages(const CommandList& commands)
{
    QStringList names;
    for (const Command& command : commandsUnder(commands, {})) {
        if (command.writesPackage)
            names += command.words.join(QLatin1Char(' '));
    }
    return names.join(QStringLiteral(", "));
}

// Each entry is one paragraph of plain text without line breaks or markup. The overview wraps it
// for the terminal and the man page escapes it for roff, so neither form may be written into the
// strings. A double backslash in the source is a single one in the text.
QStringList generalNotes()
{
    return {
        QStringLiteral("Options may stand anywhere after the command's words; '--' ends them, so "
                       "'orlabrix category -- -odd.zip' reads a package named '-odd.zip'. A word of a "
                       "minus sign and digits, such as -7, is an argument."),
        QStringLiteral("orlabrix's own options may also stand before the command, as git's do: "
                       "'orlabrix --json category PKG' is 'orlabrix category --json PKG', 'orlabrix -h "
                       "category' shows the help of category, and 'orlabrix -V category' prints the version "
                       "and runs nothing."),
        QStringLiteral("With --json a command prints one JSON object on one line: the fields that its help "
                       "names, and on failure (usage errors included) a field \"error\" with the reason, "
                       "which then goes nowhere else. The exit status is the same as without --json. "
                       "Texts are JSON strings, control characters (C0, DEL and C1) written as \\u001b and "
                       "so on; an unknown value is null."),
        QStringLiteral("A name or path in a line of text (a package, an entry, a file, a folder, in results "
                       "and messages alike) has its control characters written as \\xNN ('\\x1b', '\\x0d', "
                       "'\\x85'), so that it keeps its line and cannot command the terminal; --json gives the "
                       "exact text. family-xml writes the document as stored. On a Windows console the text is "
                       "written as characters, whatever the console's code page; a pipe or a file gets UTF-8."),
        QStringLiteral("SIGINT, SIGTERM or SIGHUP stops a command that extracts from or writes a package "
                       "(category, family-xml, app-info, update-family) soon: it removes the files it made, prints "
                       "nothing, and ends by that signal (exit status 130, 143 or 129 in a shell). The package "
                       "is as it was, unless the new one was already being moved into its place. Past a file "
                       "size limit (ulimit -f) a write fails, and the command says so."),
        QStringLiteral("A failed write to standard output (a full disk, a closed descriptor) is a failure: "
                       "exit status 1 and one line on standard error. Once update-family has changed the "
                       "package, such a failure is exit status 3 instead, with a line that says the package was "
                       "updated; the status tells it even where that line cannot be written. A reader that "
                       "goes away (orlabrix ... | head -c1) ends a reading command by SIGPIPE, as it ends cat; "
                       "where that signal is ignored, the failed write gives exit status 1. update-family "
                       "ignores SIGPIPE, so that a reader that goes away cannot end it while it changes the "
                       "package or after: its status says what became of the package."),
    };
}

QString overviewHelp(const CommandList& commands)
{
    QString text =
        QStringLiteral("Usage: orlabrix COMMAND [OPTION...] [ARGUMENT...]\n%1\n\nCommands:\n").arg(programSummary());
    text += commandTable(commandsUnder(commands, {}));
    text += QStringLiteral("\nOptions:\n") + optionTable(programOptions());
    // The sentence is put together whole, with its full stop, before it is wrapped, so that the
    // optional part on status 3 counts towards the line width.
    QString statuses = QStringLiteral("Exit status: 0 done, 1 the operation reported failure, 2 usage error");
    const QString changing = commandsThatChangePackages(commands);
    if (!changing.isEmpty())
        statuses += QStringLiteral(", 3 %1 (%2)").arg(changedUnreportedStatus(), changing);
    text += QLatin1Char('\n') + wrapped(statuses + QLatin1Char('.'))
            + QStringLiteral("\n'orlabrix help COMMAND' (or COMMAND --help) shows what a command prints.\n");
    for (const QString& note : generalNotes())
        text += QLatin1Char('\n') + wrapped(note) + QLatin1Char('\n');
    return text;
}

QString commandHelp(const Command& command)
{
    QString usage = command.words.join(QLatin1Char(' ')) + QStringLiteral(" [OPTION...]");
    if (!command.arguments.isEmpty())
        usage += QLatin1Char(' ') + command.arguments;
    // The full stop is added here, so a summary in the table has none, and its first letter may be
    // lower case.
    QString text = QStringLiteral("Usage: orlabrix %1\n%2.\n").arg(usage, capitalised(command.summary));
    if (!command.description.isEmpty())
        text += QLatin1Char('\n') + wrapped(command.description) + QLatin1Char('\n');
    std::vector<Option> options = command.options;
    // The command's own options come first and the common ones after them, in one table, so that
    // both share the same column width.
    const std::vector<Option> common = commonOptions();
    options.insert(options.end(), common.begin(), common.end());
    text += QStringLiteral("\nOptions:\n") + optionTable(options);
    // The table is fetched anew because only the one command is passed in. The section appears
    // only for a command whose words also begin longer, visible commands.
    const CommandList below = commandsUnder(allCommands(), command.words);
    if (!below.empty())
        text += QStringLiteral("\nCommands below it:\n") + commandTable(below);
    text += QStringLiteral("\nExit status:\n  0  done\n");
    // The status prefix and the indent of the following lines are both 5 columns, so wrapping at
    // 74 keeps the whole within 79. Without a failure text the line for status 1 is left out.
    if (!command.failure.isEmpty())
        text += QStringLiteral("  1  ")
                + wrapped(command.failure, 74).replace(QLatin1Char('\n'), QStringLiteral("\n     "))
                + QLatin1Char('\n');
    text += QStringLiteral("  2  usage error\n");
    if (command.writesPackage)
        text += QStringLiteral("  3  ")
                + wrapped(changedUnreportedStatus(), 74).replace(QLatin1Char('\n'), QStringLiteral("\n     "))
                + QLatin1Char('\n');
    // The program's name is added here, so the table gives the example without it, as in "help
    // category".
    if (!command.example.isEmpty())
        text += QStringLiteral("\nExample:\n  orlabrix %1\n").arg(command.example);
    return text;
}

// The group stands twice in the text, and arg() fills both places marked %1. If nothing visible
// lies below words the list is empty; help() checks for that before it calls this.
QString groupHelp(const CommandList& commands, const QStringList& words)
{
    const QString group = words.join(QLatin1Char(' '));
    return QStringLiteral(
               "Usage: orlabrix %1 COMMAND [OPTION...] [ARGUMENT...]\n\nCommands:\n%2\n"
               "'orlabrix help %1 COMMAND' shows what a command prints.\n")
        .arg(group, commandTable(commandsUnder(commands, words)));
}

// No argument must remain allowed, as help() answers it with the overview. The empty line in the
// description separates two paragraphs, both for wrapped() and for the man page.
CommandList helpCommands()
{
    return {
        {{QStringLiteral("help")},
         QStringLiteral("[COMMAND...]"),
         QStringLiteral("show the help of orlabrix or of a command"),
         0,
         manyArguments,
         &help,
         QStringLiteral("Prints what 'orlabrix COMMAND --help' prints, or without a command what "
                        "'orlabrix --help' prints; for the first words of several commands, such as "
                        "\"path\", the list of those commands.\n\n"
                        "JSON: {\"command\": the words, \"help\": the text}."),
         QString(),
         QStringLiteral("help category")},
    };
}

} // namespace orlabrix::cli
