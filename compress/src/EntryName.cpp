#include "EntryName.h"

#include <QChar>
#include <QLatin1String>
#include <QStringList>

namespace orlabrix::detail {

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

bool startsWithDriveLetter(QStringView name)
{
    if (name.size() < 2 || name.at(1) != QLatin1Char(':'))
        return false;
    const char16_t first = name.at(0).unicode();
    return (first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z');
}

bool hasParentComponent(QStringView name)
{
    qsizetype start = 0;
    for (qsizetype at = 0; at <= name.size(); ++at) {
        if (at == name.size() || isSeparator(name.at(at))) {
            if (name.mid(start, at - start) == QLatin1String(".."))
                return true;
            start = at + 1;
        }
    }
    return false;
}

} // namespace

NameEscape nameEscape(QStringView name)
{
    if (name.isEmpty())
        return NameEscape::Empty;
    if (isSeparator(name.at(0)))
        return NameEscape::Absolute;
    if (startsWithDriveLetter(name))
        return NameEscape::DriveLetter;
    return hasParentComponent(name) ? NameEscape::ClimbsOut : NameEscape::None;
}

bool spellsItsLandingPath(QStringView name)
{
    return !name.startsWith(QLatin1Char('/')) && !name.contains(QLatin1String("//"))
           && !name.startsWith(QLatin1String("./")) && !name.contains(QLatin1String("/./"))
           && name != QLatin1String(".") && !name.endsWith(QLatin1String("/."));
}

QString landingPath(const QString& name)
{
    // Most names are their path already: the name itself then, without a copy.
    if (spellsItsLandingPath(name))
        return name;
    QStringList kept;
    for (const QString& component : name.split(QLatin1Char('/'))) {
        if (!component.isEmpty() && component != QLatin1String("."))
            kept << component;
    }
    return kept.join(QLatin1Char('/')) + (name.endsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString());
}

} // namespace orlabrix::detail
