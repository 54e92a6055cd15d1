#include "Command.h"

#include <orlabrix/UrlEncoder.h>

#include <QTextCodec>

namespace orlabrix::cli {

namespace {

int encode(const QStringList& arguments)
{
    const QString& text = arguments.at(0);
    const QString& codecName = arguments.at(1);
    // The library hands the text back unencoded for a name it does not know; on the
    // command line that would pass for a result.
    if (!QTextCodec::codecForName(codecName.toUtf8()))
        return usageError(QStringLiteral("unknown codec '%1'").arg(codecName));
    printLine(UrlEncoder::Encode(text, codecName));
    return ExitDone;
}

} // namespace

CommandList urlCommands()
{
    return {
        {{QStringLiteral("encode")}, QStringLiteral("TEXT CODEC"),
         QStringLiteral("percent-encode a text in the named codec (UTF-8, GBK, ...)"), 2, 2, &encode},
    };
}

} // namespace orlabrix::cli
