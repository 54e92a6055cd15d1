/*
 * Words the details that the checks of entries, layout and names pass to add. The functions share
 * no state: each builds its text from its arguments alone, with number and quoted supplying the
 * parts that vary.
 */
#include "package/check/CheckMessages.h"

#include "package/check/EntryMethods.h"

#include <orlabrix/KraZipUtils.h>

#include <QByteArray>
#include <QLatin1Char>
#include <QLocale>

namespace orlabrix::detail {

QString number(std::uint64_t value)
{
    // The C locale writes 1234567 without group separators.
    return QLocale::c().toString(static_cast<qulonglong>(value));
}

QString quoted(const QString& name)
{
    // Adds the quotes and nothing else; legacyNameText escapes control characters before it calls
    // this.
    return QLatin1Char('\'') + name + QLatin1Char('\'');
}

QString damageText(ZipInput::EnEntryCheck check, std::uint64_t size, std::uint16_t method, std::uint16_t encryption)
{
    switch (check) {
    case ZipInput::EnEntrySound:
    // A stop is no fault of the entry, so it has no text either; readEntry returns before it would
    // ask for one.
    case ZipInput::EnEntryStopped:
        return QString();
    case ZipInput::EnEntryCrcMismatch:
        return QStringLiteral("its bytes do not match the CRC stored with them");
    case ZipInput::EnEntryLongerThanDeclared:
        return QStringLiteral("gives more than the %1 bytes its header declares (a zip bomb, or a false size)")
            .arg(number(size));
    case ZipInput::EnEntryShorterThanDeclared:
        return QStringLiteral("gives fewer than the %1 bytes its header declares").arg(number(size));
    case ZipInput::EnEntryUnsupported:
        // The same text that readEntry gives for a method it can tell is unreadable beforehand.
        return unreadableMethod(method, encryption);
    case ZipInput::EnEntryTooLarge:
    case ZipInput::EnEntryDamaged:
    case ZipInput::EnEntryMissing:
        break;
    }
    return QStringLiteral("its data cannot be read (truncated, or broken compressed data)");
}

QString unsafetyText(bool isLink, NameEscape escape)
{
    // Comes first because a link is unsafe even when its name stays inside the folder, and then
    // escape would give a wrong reason.
    if (isLink)
        return QStringLiteral("stored as a symbolic link, which could point anywhere");
    if (escape == NameEscape::Empty)
        return QStringLiteral("has an empty name");
    if (escape == NameEscape::Absolute)
        return QStringLiteral("has an absolute path");
    if (escape == NameEscape::DriveLetter)
        return QStringLiteral("starts with a drive letter");
    // The remaining case: tellNames asks only for entries marked unsafe.
    return QStringLiteral("climbs out of the folder it is extracted into through \"..\"");
}

QString legacyNameText(const std::string& storedName)
{
    // Control characters too are written as \xNN, in the bytes and in their UTF-8
    // reading alike, so that the detail cannot command a terminal that shows it.
    const auto escape = [](unsigned value) { return QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0')); };
    const QByteArray stored = QByteArray::fromStdString(storedName);
    QString bytes;
    for (const char byte : stored) {
        // Where char is signed, byte 0xe9 would be negative and widen to a huge number; through
        // unsigned char it is written as \xe9.
        const auto value = static_cast<unsigned char>(byte);
        bytes += value >= 0x20 && value < 0x7f ? QString(QLatin1Char(byte)) : escape(value);
    }
    QString detail =
        QStringLiteral("stored without the UTF-8 mark as %1, so it reads as code page 437").arg(quoted(bytes));
    const QString asUtf8 = QString::fromUtf8(stored);
    // Invalid UTF-8 does not survive the round trip: a lone E9 becomes U+FFFD, which encodes as EF
    // BF BD, while C3 A9 comes back unchanged. The second test also turns away a name that really
    // stores EF BF BD.
    if (asUtf8.toUtf8() == stored && !asUtf8.contains(QChar::ReplacementCharacter)) {
        QString shown;
        // Goes by UTF-16 unit: the halves of a surrogate pair lie outside the escaped ranges and
        // are copied one after the other.
        for (const QChar c : asUtf8)
            shown +=
                c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f) ? escape(c.unicode()) : QString(c);
        return detail + QStringLiteral("; the bytes are UTF-8 for %1").arg(quoted(shown));
    }
    return detail + QStringLiteral("; the bytes are in a legacy code page");
}

QString tooMuchDataText(std::uint64_t rest, std::uint64_t budget, std::uint64_t mostExpansion)
{
    // With 10 entries and the budget passed at index 6, rest is 3. The sentence also holds where
    // the budget is its fixed minimum, as that is then at least mostExpansion times the package's
    // size.
    return QStringLiteral(
               "%1 not read: together with those before, %2 past %3 bytes, more than %4 times "
               "the package's size, as a zip bomb does")
        .arg(rest == 0 ? QStringLiteral("this entry is")
                       : QStringLiteral("this entry and the %1 after it are").arg(number(rest)),
             rest == 0 ? QStringLiteral("it expands") : QStringLiteral("they expand"), number(budget),
             number(mostExpansion));
}

QString overlapText(const QString& first, std::uint64_t others)
{
    // Both values go into one arg call, which fills the places in a single pass, so a "%2" inside
    // an entry's name is not taken for a place. If three entries overlap first, others is 2.
    return QStringLiteral("its data overlap those of %1%2, as an overlapping zip bomb is built; none is read")
        .arg(quoted(first),
             others == 0 ? QString()
                         : QStringLiteral(", as do those of %1 other %2")
                               .arg(number(others), others == 1 ? QStringLiteral("entry") : QStringLiteral("entries")));
}

QString inUseText()
{
    // The reason comes from the library, so a change of its wording shows here too.
    return QStringLiteral("cannot be read: %1")
        .arg(QString::fromStdWString(KraZipUtils::UpdateFailureText(KraZipUtils::UpdateFailure::PackageInUse)));
}

QString splitText()
{
    return QStringLiteral("is one part of a split zip archive (one spread over several files), which is not supported");
}

} // namespace orlabrix::detail
