#include "core/Output.h"

#include "platform/Console.h"
#include "platform/Signals.h"

#include <QFile>
#include <QJsonDocument>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orlabrix::cli {

namespace {

// A message can carry a name from a package or the library's words about one.
void printError(const QString& message)
{
    writeText(stderr, QStringLiteral("orlabrix: %1\n").arg(withControlsEscaped(message)).toUtf8());
}

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

} // namespace

int deliver(const Result& result, Format format, const QString& helpCommand)
{
    // A stopped command says nothing: the process ends by the signal, as it would
    // have without the clean-up.
    if (signalCame())
        return result.exitCode;
    QByteArray out = result.text;
    if (format == Format::Json) {
        QJsonObject object = result.json;
        if (!result.errors.isEmpty())
            object.insert(QStringLiteral("error"), result.errors.join(QStringLiteral("; ")));
        out = jsonLine(object);
    }
    // Written before the status is known, so that a failed write cannot pass for success.
    const QString why = writeStandardOutput(out);
    if (format == Format::Text) {
        for (const QString& message : result.errors)
            printError(message);
        if (result.exitCode == ExitUsage)
            writeText(stderr, QStringLiteral("Try '%1'.\n").arg(helpCommand).toUtf8());
    }
    if (why.isEmpty())
        return result.exitCode;
    // The package stays changed whatever becomes of the report, and a 1 would say that
    // it is not; the status tells it even where this line cannot be written either.
    if (result.changedPackage) {
        printError(QStringLiteral("the package was updated, but the report could not be written: %1").arg(why));
        return ExitChangedUnreported;
    }
    printError(why);
    return result.exitCode == ExitDone ? ExitFailed : result.exitCode;
}

QString systemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString writeStandardOutput(const QByteArray& bytes)
{
    errno = 0;
    if (writeText(stdout, bytes))
        return QString();
    // A short write without an errno is still a failure of the device.
    return QStringLiteral("cannot write to standard output: %1").arg(systemMessage(errno ? errno : EIO));
}

QString withControlsEscaped(const QString& text)
{
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return isControl(c.unicode()); }))
        return text;
    QString shown;
    for (const QChar c : text) {
        if (isControl(c.unicode()))
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QString quoted(const QString& name)
{
    return QLatin1Char('\'') + withControlsEscaped(name) + QLatin1Char('\'');
}

QByteArray jsonLine(const QJsonObject& object)
{
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // Outside a string JSON is ASCII, and 0xc2 always starts a character: these bytes
    // are DEL and the C1 characters inside strings, which Qt writes raw.
    QByteArray escaped;
    escaped.reserve(json.size() + 1);
    bool afterC2 = false;
    for (const char c : json) {
        const auto byte = static_cast<unsigned char>(c);
        if (afterC2 && byte >= 0x80 && byte <= 0x9f) {
            escaped.chop(1);
            escaped += "\\u00" + QByteArray::number(byte, 16);
        } else if (byte == 0x7f) {
            escaped += "\\u007f";
        } else {
            escaped += c;
        }
        afterC2 = byte == 0xc2;
    }
    return escaped + '\n';
}

QString withBytesEscaped(const QByteArray& raw)
{
    QString shown;
    for (const char byte : raw) {
        const auto value = static_cast<unsigned char>(byte);
        shown += value >= 0x20 && value < 0x7f ? QString(QLatin1Char(byte))
                                               : QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0'));
    }
    return shown;
}

QString withUndecodableEscaped(const QByteArray& path)
{
    QStringList shown;
    for (const QByteArray& name : path.split('/')) {
        const QString text = QFile::decodeName(name);
        shown += QFile::encodeName(text) == name ? text : withBytesEscaped(name);
    }
    return shown.join(QLatin1Char('/'));
}

QString hexBytes(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

} // namespace orlabrix::cli
