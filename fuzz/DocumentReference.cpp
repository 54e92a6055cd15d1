#include "DocumentReference.h"

#include <QXmlStreamAttributes>
#include <QXmlStreamReader>

namespace orlabrix::fuzz {

namespace {
// The library's bounds (entity expansion, text length) as its header gives them.
constexpr int entityExpansionLimit = 4096;
constexpr int maxTextCharacters = 64 * 1024;

QString throughWideString(const QString& text)
{
    return QString::fromStdWString(text.toStdWString());
}
} // namespace

bool withinScanBounds(const QByteArray& document)
{
    // The scans count each reference as 4,096 characters and each "=" as 256 against
    // a bound of 3 Mi characters fed for one token, and let elements nest 1,024 deep:
    // a whole document that costs less than 2 Mi stays clear of every bound.
    const qint64 cost = qint64{document.count('&') + document.count('%')} * entityExpansionLimit
                        + qint64{document.count('=')} * 256 + document.size();
    return !document.contains('\r') && cost < 2 * 1024 * 1024 && document.count('<') < 1000;
}

QString referenceCategoryGuid(const QByteArray& document)
{
    QXmlStreamReader reader(document);
    reader.setEntityExpansionLimit(entityExpansionLimit);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name().trimmed().toString().toLower() != QLatin1String("category"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        for (const QXmlStreamAttribute& attribute : attributes) {
            if (attribute.name().trimmed().toString().toUpper() == QLatin1String("GUID"))
                return throughWideString(attribute.value().trimmed().toString());
        }
        return QString();
    }
    return QString();
}

std::array<QString, 3> referenceAppInfo(const QByteArray& document)
{
    static const std::array<QLatin1String, 3> names = {QLatin1String("ProjectAppName"),
                                                       QLatin1String("ProjectAppVersion"),
                                                       QLatin1String("ComponentEditorVersion")};
    std::array<QString, 3> found;
    QXmlStreamReader reader(document);
    reader.setEntityExpansionLimit(entityExpansionLimit);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = reader.name().trimmed().toString();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (name.compare(names[i], Qt::CaseInsensitive) == 0) {
                const QString text = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                found[i] = text.size() > maxTextCharacters ? QString() : throughWideString(text.trimmed());
                break;
            }
        }
    }
    return found;
}

} // namespace orlabrix::fuzz
