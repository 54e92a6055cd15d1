#include <orlabrix/KraZipUtils.h>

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
        // Text mode drops every carriage return; nothing else about the bytes changes.
        QFile file(entry->filePath);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            try {
                content = file.readAll().toStdString();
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
