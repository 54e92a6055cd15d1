#include "package/check/WindowsNames.h"

#include <algorithm>

namespace orlabrix::detail {

namespace {

constexpr int longestComponent = 255;

bool isDotOrSpace(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char(' ');
}

bool isReservedCharacter(QChar c)
{
    return (c.unicode() >= 0x01 && c.unicode() <= 0x1f) || QStringView(u"<>:\"|?*").contains(c);
}

// The device a component names, as Windows reads it: what comes before the first dot,
// trailing spaces dropped, so that "nul.txt" and "nul .txt" are NUL too.
QString deviceOf(QStringView component)
{
    QStringView base = component.left(component.indexOf(QLatin1Char('.')));
    while (!base.isEmpty() && base.back() == QLatin1Char(' '))
        base.chop(1);
    if (base.size() < 3 || base.size() > 7)
        return QString();
    QString upper = base.toString().toUpper();
    static const QStringView plain[] = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
    for (const QStringView device : plain) {
        if (upper == device)
            return upper;
    }
    // COM and LPT with a digit 1 to 9, or the superscripts ¹ ² ³, which Windows takes too.
    if (upper.size() == 4 && (upper.startsWith(QLatin1String("COM")) || upper.startsWith(QLatin1String("LPT")))) {
        const char16_t digit = upper.at(3).unicode();
        if ((digit >= u'1' && digit <= u'9') || digit == u'\u00b9' || digit == u'\u00b2' || digit == u'\u00b3')
            return upper;
    }
    return QString();
}

WindowsNameFault faultOf(QStringView component)
{
    if (component.contains(QLatin1Char('\\')))
        return WindowsNameFault::Backslash;
    for (const QChar c : component) {
        if (isReservedCharacter(c))
            return WindowsNameFault::ReservedCharacter;
    }
    if (!deviceOf(component).isEmpty())
        return WindowsNameFault::DeviceName;
    if (isDotOrSpace(component.back()))
        return WindowsNameFault::TrailingDotOrSpace;
    if (component.size() > longestComponent)
        return WindowsNameFault::TooLong;
    return WindowsNameFault::None;
}

// A path's code units as Windows compares them, one at a time: trailing dots and
// spaces of each component skipped, each unit in simple upper case; -1 at the end.
class WindowsUnits
{
public:
    explicit WindowsUnits(QStringView path) : m_path(path) {}
    int next()
    {
        while (m_at < m_path.size()) {
            const QChar c = m_path.at(m_at);
            if (isDotOrSpace(c) && m_at >= m_kept) {
                auto end = m_at;
                while (end < m_path.size() && isDotOrSpace(m_path.at(end)))
                    ++end;
                if (end == m_path.size() || m_path.at(end) == QLatin1Char('/')) {
                    m_at = end;
                    continue;
                }
                m_kept = end; // the run is inside the component: no need to look again
            }
            ++m_at;
            if (c.unicode() < 0x80)
                return c.unicode() >= u'a' && c.unicode() <= u'z' ? c.unicode() - 0x20 : c.unicode();
            return c.toUpper().unicode();
        }
        return -1;
    }

private:
    QStringView m_path;
    decltype(m_path.size()) m_at = 0;
    decltype(m_path.size()) m_kept = 0;
};

} // namespace

WindowsNameProblem windowsNameProblem(QStringView path)
{
    decltype(path.size()) start = 0;
    while (start < path.size()) {
        auto end = path.indexOf(QLatin1Char('/'), start);
        if (end < 0)
            end = path.size();
        const QStringView component = path.mid(start, end - start);
        if (!component.isEmpty()) {
            const WindowsNameFault fault = faultOf(component);
            if (fault != WindowsNameFault::None)
                return {fault, component};
        }
        start = end + 1;
    }
    return {};
}

QString windowsNameReason(const WindowsNameProblem& problem)
{
    const QString component = problem.component.toString();
    const QString quoted = QLatin1Char('\'') + component + QLatin1Char('\'');
    switch (problem.fault) {
    case WindowsNameFault::None:
        break;
    case WindowsNameFault::Backslash:
        return QStringLiteral("%1 holds a \"\\\", which separates folders there").arg(quoted);
    case WindowsNameFault::ReservedCharacter:
        for (const QChar c : component) {
            // The control character is named, not shown.
            if (c.unicode() >= 0x01 && c.unicode() <= 0x1f)
                return QStringLiteral("a name holds the control character U+%1")
                    .arg(QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper());
            if (isReservedCharacter(c))
                return QStringLiteral("%1 holds the character '%2', which Windows does not allow in a name")
                    .arg(quoted, QString(c));
        }
        break;
    case WindowsNameFault::DeviceName:
        return QStringLiteral("%1 is the device name %2").arg(quoted, deviceOf(problem.component));
    case WindowsNameFault::TrailingDotOrSpace:
        return QStringLiteral("%1 ends in a dot or a space, which Windows drops").arg(quoted);
    case WindowsNameFault::TooLong:
        return QStringLiteral("'%1...' is %2 UTF-16 code units long, more than the %3 Windows takes")
            .arg(component.left(32), QString::number(component.size()), QString::number(longestComponent));
    }
    return QString();
}

int compareAsWindows(QStringView a, QStringView b)
{
    // Whole components before the first unit that differs are the same text, and fold
    // alike: the comparison starts at the component that differs, and gives what a
    // comparison of the whole would, so that it orders as one key per path does.
    const auto length = std::min(a.size(), b.size());
    const auto differ = std::mismatch(a.data(), a.data() + length, b.data()).first - a.data();
    if (differ == a.size() && differ == b.size())
        return 0;
    const auto from = a.left(differ).lastIndexOf(QLatin1Char('/')) + 1;
    WindowsUnits left(a.mid(from));
    WindowsUnits right(b.mid(from));
    for (;;) {
        const int x = left.next();
        const int y = right.next();
        if (x != y)
            return x < y ? -1 : 1;
        if (x < 0)
            return 0;
    }
}

std::uint32_t hashAsWindows(QStringView path)
{
    // FNV-1a over the units as they compare.
    std::uint32_t hash = 2166136261u;
    WindowsUnits units(path);
    for (int unit = units.next(); unit >= 0; unit = units.next())
        hash = (hash ^ static_cast<std::uint32_t>(unit)) * 16777619u;
    return hash;
}

} // namespace orlabrix::detail
