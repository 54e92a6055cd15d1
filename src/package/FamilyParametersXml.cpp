#include <orlabrix/KraZipUtils.h>

#include "package/DocumentEncoding.h"
#include "package/SingleEntryExtraction.h"

#include <QByteArray>
#include <QFile>

#include <exception>
#include <optional>

namespace orlabrix {

std::string KraZipUtils::GetFamilyParametersXml(std::wstring packagePath)
{
    std::string content;
    try {
        const std::optional<detail::ExtractedEntry> entry =
            detail::extractSingleEntry(packagePath, detail::familyParametersEntryName());
        if (!entry)
            return content;
        // Carriage returns go as characters of the document's own encoding (text
        // mode would drop the 0x0D bytes of UTF-16 text); nothing else changes.
        QFile file(entry->filePath);
        if (file.open(QIODevice::ReadOnly)) {
            try {
                QByteArray bytes = file.readAll();
                detail::dropCarriageReturns(bytes, detail::detectCodeUnits(bytes));
                content = bytes.toStdString();
            } catch (const std::exception&) {
                content.clear();
            }
            file.close();
        }
    } catch (const std::exception&) {
        // Whatever was read in full stays the result.
    }
    return content;
}

} // namespace orlabrix
