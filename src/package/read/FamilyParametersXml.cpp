#include <orlabrix/KraZipUtils.h>

#include "package/document/DocumentEncoding.h"
#include "package/read/SingleEntryExtraction.h"

#include <QByteArray>
#include <QFile>

#include <exception>

namespace orlabrix {

std::string KraZipUtils::GetFamilyParametersXml(std::wstring packagePath, ReadReport& report)
{
    report = ReadReport();
    std::string content;
    try {
        // Opened in binary: carriage returns go as characters of the document's own
        // encoding (text mode would drop the 0x0D bytes of UTF-16 text); nothing else
        // changes.
        detail::ExtractedDocument document(packagePath, detail::familyParametersEntryName(), report);
        if (!document.isOpen())
            return content;
        QFile& file = document.file();
        try {
            QByteArray bytes = file.readAll();
            detail::dropCarriageReturns(bytes, detail::detectCodeUnits(bytes));
            content = bytes.toStdString();
        } catch (const std::exception&) {
            content.clear();
            detail::setRead(report, ReadFailure::Other, detail::familyParametersEntryName());
        }
        // Carriage returns alone give nothing too.
        if (content.empty() && report.failure == ReadFailure::None)
            detail::setRead(report, ReadFailure::EmptyDocument, detail::familyParametersEntryName());
    } catch (const std::exception&) {
        // Whatever was read in full stays the result.
        if (content.empty())
            detail::setRead(report, ReadFailure::Other);
    }
    return content;
}

} // namespace orlabrix
