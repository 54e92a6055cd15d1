#include "EntryName.h"

#include <QChar>
#include <QLatin1String>

namespace orlabrix::detail {

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

bool startsWithDriveLetter(const QString& name)
{
    if (name.size() < 2 || name.at(1) != QLatin1Char(':'))
        return false;
    const char16_t first = name.at(0).unicode();
    return (first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z');
}

QStringList splitOnSeparators(const QString& name)
{
    QStringList parts;
    QString part;
    for (const QChar c : name) {
        if (isSeparator(c)) {
            parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    parts << part;
    return parts;
}

} // namespace

bool isContainedEntryName(const QString& name)
{
    if (name.isEmpty() || isSeparator(name.at(0)) || startsWithDriveLetter(name))
        return false;
    const QStringList parts = splitOnSeparators(name);
    for (const QString& part : parts) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

QStringList entryPathComponents(const QString& name)
{
    QStringList components;
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (!part.isEmpty() && part != QLatin1String("."))
            components << part;
    }
    return components;
}

} // namespace orlabrix::detail
