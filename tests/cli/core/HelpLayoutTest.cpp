// The layout of every text that orlabrix prints about itself: the help of the program,
// of every command and of every group, and the man page.
#include "support/CliSupport.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace orlabrix::test;

namespace {

struct Text
{
    QString name;
    QString text;
};

QString outputOf(const QStringList& arguments)
{
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitCode, 0) << qPrintable(arguments.join(QLatin1Char(' ')));
    return QString::fromUtf8(run.output);
}

QList<Text> helpTexts()
{
    QList<Text> texts{{QStringLiteral("orlabrix --help"), outputOf({QStringLiteral("--help")})}};
    QSet<QString> groups;
    for (const QStringList& command : listedCommands()) {
        texts += {command.join(QLatin1Char(' ')), outputOf(command + QStringList{QStringLiteral("--help")})};
        for (int length = 1; length < command.size(); ++length)
            groups.insert(command.mid(0, length).join(QLatin1Char(' ')));
    }
    for (const QString& group : groups)
        texts += {QStringLiteral("help ") + group,
                  outputOf(QStringList{QStringLiteral("help")} + group.split(QLatin1Char(' ')))};
    return texts;
}

bool endsInABlank(const QString& line)
{
    return line.endsWith(QLatin1Char(' ')) || line.endsWith(QLatin1Char('\t'));
}

} // namespace

// A heading such as "Options:" stands at the start of a line and ends with a colon; the
// line after it says what is under it.
TEST(HelpLayout, NoLineEndsInABlankAndNoHeadingIsEmpty)
{
    const QList<Text> texts = helpTexts();
    ASSERT_GT(texts.size(), 1);
    for (const Text& help : texts) {
        SCOPED_TRACE(qPrintable(help.name));
        const QStringList lines = help.text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines.at(i);
            EXPECT_FALSE(endsInABlank(line)) << "line " << i + 1 << ": '" << qPrintable(line) << "'";
            const bool heading = !line.isEmpty() && !line.at(0).isSpace() && line.endsWith(QLatin1Char(':'));
            if (heading) {
                EXPECT_FALSE(lines.value(i + 1).trimmed().isEmpty())
                    << "empty heading at line " << i + 1 << ": " << qPrintable(line);
            }
        }
    }
}

// In the page, a heading is a text line that ends with a colon, and what is under it
// the lines up to the end of its indentation (.RE) or the next paragraph or section; a
// section holds something before the next.
TEST(HelpLayout, TheManPageHasNoBlankAtALineEndAndNoEmptyHeading)
{
    const QStringList lines = outputOf({QStringLiteral("--man")}).split(QLatin1Char('\n'));
    const auto ends = [](const QString& line) {
        return line.isNull() || line.startsWith(QStringLiteral(".RE")) || line.startsWith(QStringLiteral(".IP"))
               || line.startsWith(QStringLiteral(".PP")) || line.startsWith(QStringLiteral(".SH"));
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        EXPECT_FALSE(endsInABlank(line)) << "line " << i + 1 << ": '" << qPrintable(line) << "'";
        int next = i + 1;
        while (lines.value(next) == QLatin1String(".RS"))
            ++next;
        if (line.startsWith(QStringLiteral(".SH "))) {
            EXPECT_FALSE(lines.value(next).isEmpty() || lines.value(next).startsWith(QStringLiteral(".SH")))
                << "empty section at line " << i + 1 << ": " << qPrintable(line);
        } else if (!line.startsWith(QLatin1Char('.')) && line.endsWith(QLatin1Char(':'))) {
            EXPECT_FALSE(ends(lines.value(next))) << "empty heading at line " << i + 1 << ": " << qPrintable(line);
        }
    }
}
