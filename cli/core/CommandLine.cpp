#include "core/CommandLine.h"

#include "PathAccess.h"
#include "core/CommandSuggestion.h"
#include "core/Completion.h"
#include "core/Help.h"
#include "core/ManPage.h"
#include "core/Output.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace orlabrix::cli {

namespace {

const QString endOfOptions = QStringLiteral("--");

bool isOption(const QString& word)
{
    static const QRegularExpression negativeNumber(QStringLiteral("^-[0-9]+$"));
    return word.size() > 1 && word.startsWith(QLatin1Char('-')) && !negativeNumber.match(word).hasMatch();
}

bool isHelp(const QString& option)
{
    return option == QLatin1String("-h") || option == QLatin1String("--help");
}

bool isVersion(const QString& option)
{
    return option == QLatin1String("-V") || option == QLatin1String("--version");
}

QStringList optionNames(const std::vector<Option>& options)
{
    QStringList names;
    for (const Option& option : options)
        names += option.name.split(QStringLiteral(", "));
    return names;
}

Format formatOf(const Invocation& invocation)
{
    return invocation.has(QStringLiteral("--json")) ? Format::Json : Format::Text;
}

int printText(const QString& text, Format format)
{
    QJsonObject json{{QStringLiteral("help"), text}};
    return deliver(succeeded(text.toUtf8(), json), format, QString());
}

int usage(const QString& message, Format format, const QString& helpCommand = QStringLiteral("orlabrix --help"))
{
    return deliver(usageFailure(message), format, helpCommand);
}

// orlabrix with options of its own alone: help, version, or the hidden outputs the
// build makes the man page and the completion script from.
int runWithoutCommand(const CommandList& commands, const QStringList& options, Format format)
{
    const QStringList known = optionNames(programOptions());
    for (const QString& option : options) {
        if (!known.contains(option) && option != QLatin1String("--man") && option != QLatin1String("--bash-completion"))
            return usage(QStringLiteral("unknown option %1").arg(quoted(option)), format);
    }
    if (std::any_of(options.begin(), options.end(), &isHelp))
        return printText(overviewHelp(commands), format);
    if (std::any_of(options.begin(), options.end(), &isVersion)) {
        const QString version = QCoreApplication::applicationVersion();
        return deliver(succeeded(line(QStringLiteral("orlabrix %1").arg(version)),
                                 {{QStringLiteral("version"), version}}),
                       format, QString());
    }
    if (options.contains(QStringLiteral("--man")))
        return printText(manPage(commands, QCoreApplication::applicationVersion()), Format::Text);
    if (options.contains(QStringLiteral("--bash-completion")))
        return printText(bashCompletion(commands), Format::Text);
    return usage(QStringLiteral("no command given"), format);
}

// The place among the command's arguments of a word that the locale's encoding cannot
// carry, where the command takes such a path there; -1 elsewhere (the command's own
// words, an option's value, a command that does not take them).
int argumentOfWord(const CommandLine& line, const UndecodableWord& given, const QStringList& words)
{
    if (!line.command || !line.command->takesUndecodablePaths || given.word >= words.size()
        || words.at(given.word) != QString::fromLocal8Bit(given.bytes))
        return -1;
    const auto place = std::find(line.wordPlaces.begin(), line.wordPlaces.end(), given.word);
    const auto index = static_cast<int>(place - line.wordPlaces.begin());
    if (place == line.wordPlaces.end() || index < line.command->words.size())
        return -1;
    return index - static_cast<int>(line.command->words.size());
}

} // namespace

CommandLine parseCommandLine(const CommandList& commands, const QStringList& words)
{
    CommandLine line;
    // An option that takes a value takes the next word, whatever it is; a missing
    // one is a null value.
    QStringList takingValues;
    for (const Command& command : commands) {
        for (const Option& option : command.options) {
            if (!option.value.isEmpty())
                takingValues += option.name.split(QStringLiteral(", "));
        }
    }
    qsizetype wordsBeforeEnd = -1; // command words must come before "--"
    for (int i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        if (word == endOfOptions) {
            wordsBeforeEnd = line.words.size();
            line.words += words.mid(i + 1);
            for (int place = i + 1; place < words.size(); ++place)
                line.wordPlaces.push_back(place);
            break;
        }
        if (isOption(word) && takingValues.contains(word)) {
            line.invocation.options += word;
            line.invocation.values.emplace_back(word, i + 1 < words.size() ? words.at(i + 1) : QString());
            ++i;
        } else if (isOption(word)) {
            line.invocation.options += word;
            if (line.words.isEmpty())
                line.leadingOptions += word;
        } else {
            line.words += word;
            line.wordPlaces.push_back(i);
        }
    }
    if (wordsBeforeEnd < 0)
        wordsBeforeEnd = line.words.size();
    for (const Command& command : commands) {
        if (command.words.size() > wordsBeforeEnd)
            continue;
        if (!std::equal(command.words.begin(), command.words.end(), line.words.begin()))
            continue;
        if (!line.command || command.words.size() > line.command->words.size())
            line.command = &command;
    }
    if (line.command)
        line.invocation.arguments = line.words.mid(line.command->words.size());
    return line;
}

int runCommandLine(const CommandList& commands, const QStringList& words,
                   const std::vector<UndecodableWord>& undecodable)
{
    const CommandLine line = parseCommandLine(commands, words);
    const Format format = formatOf(line.invocation);
    std::vector<std::pair<int, QByteArray>> takenUndecodable;
    for (const UndecodableWord& given : undecodable) {
        const int argument = argumentOfWord(line, given, words);
        if (argument < 0)
            return usage(QStringLiteral("cannot take the argument %1: it is not valid in the locale's encoding")
                             .arg(quoted(withBytesEscaped(given.bytes))),
                         format);
        takenUndecodable.emplace_back(argument, given.bytes);
    }
    if (line.words.isEmpty())
        return runWithoutCommand(commands, line.invocation.options, format);
    // As git --version status: the version, and nothing run. A help asked for anywhere
    // still shows the command's help.
    const QStringList& given = line.invocation.options;
    const bool versionFirst = std::any_of(line.leadingOptions.begin(), line.leadingOptions.end(), &isVersion);
    if (versionFirst && std::none_of(given.begin(), given.end(), &isHelp))
        return runWithoutCommand(commands, line.leadingOptions, format);

    const Command* command = line.command;
    if (!command) {
        if (!commandsUnder(commands, line.words).empty())
            return printText(groupHelp(commands, line.words), format);
        return usage(unknownCommandMessage(commands, line.words), format);
    }

    const QString helpCommand = QStringLiteral("orlabrix %1 --help").arg(command->words.join(QLatin1Char(' ')));
    std::vector<Option> options = command->options;
    const std::vector<Option> common = commonOptions();
    options.insert(options.end(), common.begin(), common.end());
    const QStringList known = optionNames(options);
    for (const QString& option : given) {
        const bool ownBeforeTheCommand = isVersion(option) && line.leadingOptions.contains(option);
        if (!known.contains(option) && !ownBeforeTheCommand)
            return usage(QStringLiteral("unknown option %1").arg(quoted(option)), format, helpCommand);
    }
    if (std::any_of(given.begin(), given.end(), &isHelp))
        return printText(commandHelp(*command), format);
    for (const auto& [option, value] : line.invocation.values) {
        if (value.isNull())
            return usage(QStringLiteral("the option %1 needs a value").arg(quoted(option)), format, helpCommand);
    }

    const qsizetype count = line.invocation.arguments.size();
    // orlabrix machine resolutoin: a slip in the word of a command below this one.
    if (count > command->maxArguments && !commandsUnder(commands, command->words).empty())
        return usage(unknownCommandMessage(commands, line.words), format, helpCommand);
    if (count < command->minArguments || count > command->maxArguments)
        return usage(QStringLiteral("usage: orlabrix %1").arg(synopsis(*command)), format, helpCommand);
    Invocation invocation = line.invocation;
    for (const auto& [argument, bytes] : takenUndecodable)
        invocation.arguments[argument] = withUndecodableEscaped(bytes);
    invocation.undecodable = takenUndecodable;
    if (command->takesPaths && command->takesPaths(invocation)) {
        for (QString& argument : invocation.arguments) {
            QString whyNot;
            const QString path = commandPath(argument, &whyNot);
            if (!whyNot.isEmpty())
                return usage(QStringLiteral("cannot take the path %1: %2").arg(quoted(argument), whyNot), format,
                             helpCommand);
            argument = path;
        }
    }
    return deliver(command->run(invocation), format, helpCommand);
}

} // namespace orlabrix::cli
