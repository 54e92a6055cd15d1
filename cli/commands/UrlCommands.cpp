#include "core/Command.h"

#include "core/Output.h"

#include <orlabrix/UrlEncoder.h>

#include <QTextCodec>

namespace orlabrix::cli {

namespace {

Result encode(const Invocation& invocation)
{
    const QString& text = invocation.arguments.at(0);
    const QString& codecName = invocation.arguments.at(1);
    // The library hands the text back unencoded for a name it does not know; on the
    // command line that would pass for a result.
    if (!QTextCodec::codecForName(codecName.toUtf8()))
        return usageFailure(QStringLiteral("unknown codec %1").arg(quoted(codecName)));
    const QString encoded = UrlEncoder::Encode(text, codecName);
    return succeeded(line(encoded), {{QStringLiteral("text"), text},
                                     {QStringLiteral("codec"), codecName},
                                     {QStringLiteral("encoded"), encoded}});
}

} // namespace

CommandList urlCommands()
{
    return {
        {{QStringLiteral("encode")},
         QStringLiteral("TEXT CODEC"),
         QStringLiteral("percent-encode TEXT in CODEC (UTF-8, GBK, ...)"),
         2,
         2,
         &encode,
         QStringLiteral("Prints TEXT with every byte of its CODEC encoding outside A-Z, a-z, 0-9 and \"-_.~\" "
                        "written as %XX. CODEC is any name Qt knows (UTF-8, GBK, Shift_JIS, ISO-8859-1, ...); "
                        "an unknown one is a usage error. A TEXT that starts with \"-\" follows \"--\".\n\n"
                        "JSON: {\"text\": TEXT, \"codec\": CODEC, \"encoded\": the result}."),
         QString(),
         QStringLiteral("encode 'bracket 10%' GBK")},
    };
}

} // namespace orlabrix::cli
