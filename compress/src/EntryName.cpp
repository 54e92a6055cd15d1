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
    // No empty component but a folder's last, and none ".": in one pass, as Qt's search
    // for each text costs more than the rest of a short name's check.
    decltype(name.size()) start = 0;
    for (decltype(name.size()) at = 0; at <= name.size(); ++at) {
        if (at < name.size() && name.at(at) != QLatin1Char('/'))
            continue;
        const auto length = at - start;
        if ((length == 0 && at < name.size()) || (length == 1 && name.at(start) == QLatin1Char('.')))
            return false;
        start = at + 1;
    }
    return true;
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
