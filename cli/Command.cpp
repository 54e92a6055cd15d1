#include "Command.h"

#include <QByteArray>

#include <cstdio>

namespace orlabrix::cli {

void printBytes(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

void printLine(const QString& text)
{
    printBytes(text.toUtf8() + '\n');
}

void printLine(const std::wstring& text)
{
    printLine(QString::fromStdWString(text));
}

int failure(const QString& message)
{
    std::fflush(stdout);
    std::fputs(qUtf8Printable(QStringLiteral("orlabrix: %1\n").arg(message)), stderr);
    return ExitFailed;
}

int printOrFail(const std::wstring& value, const QString& whyNot)
{
    if (value.empty())
        return failure(whyNot);
    printLine(value);
    return ExitDone;
}

int usageError(const QString& message)
{
    std::fflush(stdout);
    std::fputs(qUtf8Printable(QStringLiteral("orlabrix: %1\nTry 'orlabrix --help'.\n").arg(message)), stderr);
    return ExitUsage;
}

} // namespace orlabrix::cli
