/*
 * Fetches one string from the family parameters document of a package. The document is extracted
 * to a temporary copy, which is scanned and goes away with the local object on return. An empty
 * result always comes with a cause in the report.
 */
#include <orlabrix/KraZipUtils.h>

#include "package/document/DocumentFacts.h"
#include "package/read/SingleEntryExtraction.h"

#include <orlabrix/Cancellation.h>

#include <QFile>

#include <exception>

namespace orlabrix {

std::wstring KraZipUtils::GetCategoryGuid(std::wstring packagePath, ReadReport& report)
{
    report = ReadReport();
    try {
        detail::ExtractedDocument document(packagePath, detail::familyParametersEntryName(), report);
        // The constructor has already put the cause in the report, so it must not be overwritten
        // here.
        if (!document.isOpen())
            return std::wstring();
        QFile& file = document.file();
        std::wstring guid;
        try {
            detail::scanCategoryGuid(file, guid);
        } catch (const std::exception&) {
            // The GUID keeps what it held.
        }
        if (guid.empty()) {
            // Cancellation is asked first, since a scan cut short also ends without a GUID.
            const ReadFailure why = Cancellation::IsCancelled() ? ReadFailure::Cancelled
                                    : file.size() == 0          ? ReadFailure::EmptyDocument
                                                                : ReadFailure::NoCategoryGuid;
            detail::setRead(report, why,
                            why == ReadFailure::Cancelled ? QString() : detail::familyParametersEntryName());
        }
        return guid;
    } catch (const std::exception&) {
        detail::setRead(report, ReadFailure::Other);
        return std::wstring();
    }
}

} // namespace orlabrix
