#include <orlabrix/KraZipUtils.h>

#include "package/DocumentScan.h"
#include "package/SingleEntryExtraction.h"

#include <QFile>
#include <QXmlStreamAttributes>

#include <exception>
#include <optional>

namespace orlabrix {

namespace {

// Reads only up to the first "category" element: what follows it, broken or not,
// does not count, and neither do later category elements.
void scanCategoryGuid(QFile& file, std::wstring& guid)
{
    detail::DocumentScan scan(file);
    while (!scan.atEnd()) {
        if (scan.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamReader& reader = scan.reader();
        if (reader.name().trimmed().toString().toLower() != QLatin1String("category"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        for (const QXmlStreamAttribute& attribute : attributes) {
            if (attribute.name().trimmed().toString().toUpper() == QLatin1String("GUID")) {
                guid = attribute.value().trimmed().toString().toStdWString();
                break;
            }
        }
        return;
    }
}

} // namespace

std::wstring KraZipUtils::GetCategoryGuid(std::wstring packagePath)
{
    try {
        const std::optional<detail::ExtractedEntry> entry =
            detail::extractSingleEntry(packagePath, detail::familyParametersEntryName());
        if (!entry)
            return std::wstring();
        std::wstring guid;
        QFile file(entry->filePath);
        if (file.open(QIODevice::ReadOnly)) {
            try {
                scanCategoryGuid(file, guid);
            } catch (const std::exception&) {
                // The GUID keeps what it held.
            }
            file.close();
        }
        return guid;
    } catch (const std::exception&) {
        return std::wstring();
    }
}

} // namespace orlabrix
