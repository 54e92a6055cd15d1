#include "core/CommandSuggestion.h"

#include "core/Help.h"
#include "core/Output.h"

#include <algorithm>
#include <vector>

namespace orlabrix::cli {

namespace {

// int in Qt 5, qsizetype in Qt 6, for QString and QStringList alike.
using Index = decltype(QString().size());

// Insertions, deletions, substitutions and swaps of two neighbouring characters, each
// one step: "categroy" is one step from "category".
Index editDistance(const QString& a, const QString& b)
{
    const Index rows = a.size() + 1;
    const Index columns = b.size() + 1;
    std::vector<Index> d(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    const auto at = [&](Index i, Index j) -> Index& {
        return d[static_cast<size_t>(i) * static_cast<size_t>(columns) + static_cast<size_t>(j)];
    };
    for (Index i = 0; i < rows; ++i)
        at(i, 0) = i;
    for (Index j = 0; j < columns; ++j)
        at(0, j) = j;
    for (Index i = 1; i < rows; ++i) {
        for (Index j = 1; j < columns; ++j) {
            const Index cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
        }
    }
    return at(rows - 1, columns - 1);
}

// The words that may follow words in a command that is shown, in the table's order.
QStringList nextWords(const CommandList& commands, const QStringList& words)
{
    QStringList next;
    for (const Command& command : commandsUnder(commands, words)) {
        const QString& word = command.words.at(words.size());
        if (!next.contains(word))
            next += word;
    }
    return next;
}

// The candidates that word begins, or else those nearest to it within a slip for every
// three characters (one at least); none when nothing is that close.
QStringList nearest(const QString& word, const QStringList& candidates)
{
    const QString typed = word.toLower();
    QStringList found;
    if (!typed.isEmpty()) {
        for (const QString& candidate : candidates) {
            if (candidate.startsWith(typed))
                found += candidate;
        }
    }
    if (!found.isEmpty())
        return found;
    Index best = std::max<Index>(1, typed.size() / 3);
    for (const QString& candidate : candidates) {
        const Index distance = editDistance(typed, candidate);
        if (distance < best) {
            best = distance;
            found.clear();
        }
        if (distance == best)
            found += candidate;
    }
    return found;
}

QString alternatives(const QStringList& names)
{
    QStringList quotedNames;
    for (const QString& name : names)
        quotedNames += quoted(name);
    const QString last = quotedNames.takeLast();
    return quotedNames.isEmpty() ? last : quotedNames.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

} // namespace

QString unknownCommandMessage(const CommandList& commands, const QStringList& words)
{
    // The words that still fit some command: a group such as "path", or a whole
    // command that was given a word too many (orlabrix help category x).
    Index fitting = 0;
    while (fitting < words.size()) {
        const QStringList more = words.mid(0, fitting + 1);
        const bool fits = std::any_of(commands.begin(), commands.end(), [&](const Command& command) {
            return !command.hidden && command.words.size() >= more.size()
                   && std::equal(more.begin(), more.end(), command.words.begin());
        });
        if (!fits)
            break;
        ++fitting;
    }
    const QStringList named = words.mid(0, fitting + 1);
    QString message = QStringLiteral("unknown command %1").arg(quoted(named.join(QLatin1Char(' '))));
    if (fitting == words.size())
        return message;
    const QStringList group = words.mid(0, fitting);
    QStringList suggestions;
    for (const QString& word : nearest(words.at(fitting), nextWords(commands, group)))
        suggestions += (group + QStringList{word}).join(QLatin1Char(' '));
    if (!suggestions.isEmpty())
        message += QStringLiteral("; did you mean %1?").arg(alternatives(suggestions));
    return message;
}

} // namespace orlabrix::cli
