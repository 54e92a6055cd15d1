/*
 * Turns the command table into the text of a bash script. Each visible command is entered in two
 * maps of Arm: one for the exact words typed so far, one for those words followed by an argument.
 * The maps become the arms of one case statement, between a fixed head that collects the typed
 * words and a fixed tail that offers the matches.
 */
#include "core/Completion.h"

#include "core/Help.h"

#include <QMap>
#include <QRegularExpression>

namespace orlabrix::cli {

namespace {

// Judges by the argument text, so file names are offered only where PKG, FILE or XML stands in it
// as a whole word in capitals: "PKG..." counts, "FILES" does not.
bool takesFiles(const Command& command)
{
    static const QRegularExpression files(QStringLiteral("\\b(PKG|FILE|XML)\\b"));
    return files.match(command.arguments).hasMatch();
}

QString longOptions(const std::vector<Option>& options)
{
    QStringList names;
    for (const Option& option : options) {
        if (option.hidden)
            continue;
        // A name holds its spellings joined by ", ": "-h, --help" gives --help alone. The size
        // test drops the bare "--".
        for (const QString& name : option.name.split(QStringLiteral(", "))) {
            if (name.startsWith(QStringLiteral("--")) && name.size() > 2)
                names += name;
        }
    }
    return names.join(QLatin1Char(' '));
}

// One arm of the case statement on the command words typed so far.
struct Arm
{
    QStringList next; // the words that may follow
    QString options;
    bool files = false;
};

} // namespace

QString bashCompletion(const CommandList& allCommands)
{
    const CommandList commands = commandsUnder(allCommands, {});
    QString commonOptions = longOptions(cli::commonOptions());
    QMap<QString, Arm> exact;     // the words typed are exactly these
    QMap<QString, Arm> following; // the words typed begin with these and an argument
    exact[QString()].options = longOptions(programOptions());
    for (const Command& command : commands) {
        for (int i = 0; i < command.words.size(); ++i) {
            const QString prefix = command.words.mid(0, i).join(QLatin1Char(' '));
            // For "path download", the arms "" and "help" gain path, then "path" and "help path"
            // gain download. With an empty prefix, trimmed() removes the blank left after "help".
            for (const QString& group : QStringList{prefix, QString(QStringLiteral("help ") + prefix)}) {
                Arm& arm = exact[group.trimmed()];
                if (!arm.next.contains(command.words.at(i)))
                    arm.next += command.words.at(i);
                // Fills only an empty list, so the program's own options under "" stay, and so do
                // those of a command whose words also begin a longer command.
                if (arm.options.isEmpty())
                    arm.options = commonOptions;
            }
        }
        std::vector<Option> options = command.options;
        const std::vector<Option> common = cli::commonOptions();
        options.insert(options.end(), common.begin(), common.end());
        const QString key = command.words.join(QLatin1Char(' '));
        Arm& arm = exact[key];
        arm.options = longOptions(options);
        arm.files = takesFiles(command);
        Arm& more = following[key];
        more.options = arm.options;
        more.files = arm.files;
    }

    QString script = QStringLiteral(
        "# bash completion for orlabrix, written by orlabrix --bash-completion from its command table\n"
        "_orlabrix()\n"
        "{\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} typed=() i ended=\n"
        "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        "        case ${COMP_WORDS[i]} in\n"
        "            --) ended=1 ;;\n"
        "            -[0-9]*) typed+=(\"${COMP_WORDS[i]}\") ;;\n"
        "            -?*) [[ -n $ended ]] && typed+=(\"${COMP_WORDS[i]}\") ;;\n"
        "            *) typed+=(\"${COMP_WORDS[i]}\") ;;\n"
        "        esac\n"
        "    done\n"
        "    local next= options= files=\n"
        "    case \"${typed[*]}\" in\n");
    auto armText = [](const QString& pattern, const Arm& arm) {
        return QStringLiteral("        %1) next=\"%2\" options=\"%3\" files=%4 ;;\n")
            .arg(pattern, arm.next.join(QLatin1Char(' ')), arm.options, arm.files ? QStringLiteral("1") : QString());
    };
    // Bash takes the first arm that matches, so these must precede the patterns with a star: "help
    // path" would also match "help "* and lose its next words.
    for (auto it = exact.cbegin(); it != exact.cend(); ++it)
        script += armText(QStringLiteral("\"%1\"").arg(it.key()), it.value());
    // Longer commands first: "machine resolution "* must win over "machine "*.
    QStringList keys = following.keys();
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& key : keys)
        script += armText(QStringLiteral("\"%1 \"*").arg(key), following.value(key));
    // Options are offered only before "--" and for a word that begins with a minus sign. With IFS
    // set to a line end, a file name with blanks stays one match.
    script += QStringLiteral(
        "    esac\n"
        "    COMPREPLY=()\n"
        "    if [[ -z $ended && $cur == -* ]]; then\n"
        "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
        "        return\n"
        "    fi\n"
        "    COMPREPLY=($(compgen -W \"$next\" -- \"$cur\"))\n"
        "    if [[ -n $files ]]; then\n"
        "        compopt -o filenames 2>/dev/null\n"
        "        local IFS=$'\\n'\n"
        "        COMPREPLY+=($(compgen -f -- \"$cur\"))\n"
        "    fi\n"
        "}\n"
        "complete -F _orlabrix orlabrix\n");
    return script;
}

} // namespace orlabrix::cli
