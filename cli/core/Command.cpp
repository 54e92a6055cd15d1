#include "core/Command.h"

#include "core/Help.h"
#include "core/Output.h"

#include <QJsonValue>

namespace orlabrix::cli {

CommandList allCommands()
{
    CommandList commands;
    for (CommandList (*group)() : {&packageCommands, &checkCommands, &cipherCommands, &urlCommands, &pathCommands,
                                   &machineCommands, &helpCommands}) {
        CommandList more = group();
        commands.insert(commands.end(), more.begin(), more.end());
    }
    return commands;
}

QString synopsis(const Command& command)
{
    QString text = command.words.join(QLatin1Char(' '));
    if (!command.arguments.isEmpty())
        text += QLatin1Char(' ') + command.arguments;
    return text;
}

Result succeeded(const QByteArray& text, const QJsonObject& json)
{
    return Result{ExitDone, text, json, {}};
}

Result failed(const QString& message, const QJsonObject& json)
{
    return Result{ExitFailed, QByteArray(), json, {message}};
}

Result usageFailure(const QString& message)
{
    return Result{ExitUsage, QByteArray(), QJsonObject(), {message}};
}

QByteArray line(const QString& text)
{
    return withControlsEscaped(text).toUtf8() + '\n';
}

QJsonValue jsonText(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace orlabrix::cli
