#include "Output.h"

#include "Signals.h"

#include <QJsonDocument>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orlabrix::cli {

namespace {

void printError(const QString& message)
{
    std::fputs(qUtf8Printable(QStringLiteral("orlabrix: %1\n").arg(message)), stderr);
}

// Everything reaches standard output through here and is flushed before the status
// is known, so a full disk or a closed descriptor cannot pass for success.
bool writeOut(const QByteArray& bytes)
{
    errno = 0;
    const size_t size = static_cast<size_t>(bytes.size());
    if (size > 0 && std::fwrite(bytes.constData(), 1, size, stdout) != size)
        return false;
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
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
        out = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    }
    const bool written = writeOut(out);
    const int writeError = errno;
    if (format == Format::Text) {
        for (const QString& message : result.errors)
            printError(message);
        if (result.exitCode == ExitUsage)
            std::fputs(qUtf8Printable(QStringLiteral("Try '%1'.\n").arg(helpCommand)), stderr);
    }
    if (written)
        return result.exitCode;
    const QString why = QStringLiteral("cannot write to standard output: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(writeError ? writeError : EIO)));
    // The package stays changed whatever becomes of the report, and a 1 would say that
    // it is not; the status tells it even where this line cannot be written either.
    if (result.changedPackage) {
        printError(QStringLiteral("the package was updated, but the report could not be written: %1").arg(why));
        return ExitChangedUnreported;
    }
    printError(why);
    return result.exitCode == ExitDone ? ExitFailed : result.exitCode;
}

QString quoted(const QString& name)
{
    QString text = QStringLiteral("'");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            text += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            text += c;
    }
    return text + QLatin1Char('\'');
}

QString withBytesEscaped(const QByteArray& raw)
{
    QString shown;
    for (const char byte : raw) {
        const auto value = static_cast<unsigned char>(byte);
        shown += value < 0x80 ? QString(QLatin1Char(byte)) : QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0'));
    }
    return shown;
}

} // namespace orlabrix::cli
