#include <orlabrix/KraZipUtils.h>

#include "package/DocumentFacts.h"
#include "package/SingleEntryExtraction.h"

#include <QFile>

#include <exception>
#include <optional>

namespace orlabrix {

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
                detail::scanCategoryGuid(file, guid);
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
