/*
 * Pulls single values out of the two documents by running DocumentScan token by token and matching
 * trimmed element and attribute names without regard to case.
 */
#include "package/document/DocumentFacts.h"

#include "package/document/DocumentScan.h"

#include <QXmlStreamAttributes>

namespace orlabrix::detail {

void scanCategoryGuid(QIODevice& device, std::wstring& guid)
{
    DocumentScan scan(device);
    while (!scan.atEnd()) {
        if (scan.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamReader& reader = scan.reader();
        if (reader.name().trimmed().toString().toLower() != QLatin1String("category"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        for (const QXmlStreamAttribute& attribute : attributes) {
            if (attribute.name().trimmed().toString().toUpper() == QLatin1String("GUID")) {
                // An attribute that is present but empty clears guid.
                guid = attribute.value().trimmed().toString().toStdWString();
                break;
            }
        }
        return;
    }
}

void scanAppInfo(QIODevice& device, const std::array<std::wstring*, 3>& outputs)
{
    // In the same order as outputs: the text of names[i] is stored through outputs[i], so
    // reordering one list alone would swap the values.
    static const std::array<QLatin1String, 3> names = {QLatin1String("ProjectAppName"),
                                                       QLatin1String("ProjectAppVersion"),
                                                       QLatin1String("ComponentEditorVersion")};
    DocumentScan scan(device);
    while (!scan.atEnd()) {
        if (scan.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = scan.reader().name().trimmed().toString();
        for (std::size_t i = 0; i < names.size(); ++i) {
            // readElementText moves the scan to the end of this element. A child element ends the
            // whole scan there, and the text before the child is still stored.
            if (name.compare(names[i], Qt::CaseInsensitive) == 0) {
                *outputs[i] = scan.readElementText().value_or(QString()).trimmed().toStdWString();
                break;
            }
        }
    }
}

} // namespace orlabrix::detail
