/*
 * Reads three strings from the editor version document of a package in a single scan. The document
 * is extracted to a temporary copy, and the scan writes straight into the caller's strings.
 * Finding one of them is enough for success; the report names a cause only when all three are
 * empty.
 */
#include <orlabrix/KraZipUtils.h>

#include "package/document/DocumentFacts.h"
#include "package/read/SingleEntryExtraction.h"

#include <orlabrix/Cancellation.h>

#include <QFile>

#include <array>
#include <exception>

namespace orlabrix {

void KraZipUtils::GetProjectAppInfo(const std::wstring& packagePath, std::wstring& projectAppName,
                                    std::wstring& projectAppVersion, std::wstring& componentEditorVersion,
                                    ReadReport& report)
{
    report = ReadReport();
    // Cleared before anything can fail: a value left from an earlier call would pass for one found
    // here and suppress the cause.
    projectAppName.clear();
    projectAppVersion.clear();
    componentEditorVersion.clear();
    try {
        detail::ExtractedDocument document(packagePath, detail::editorVersionEntryName(), report);
        if (!document.isOpen())
            return;
        QFile& file = document.file();
        try {
            detail::scanAppInfo(file, {&projectAppName, &projectAppVersion, &componentEditorVersion});
        } catch (const std::exception&) {
            // The outputs keep what the scan had found.
        }
        if (projectAppName.empty() && projectAppVersion.empty() && componentEditorVersion.empty()) {
            // Cancellation goes first, since a stopped scan may leave all three empty too, and it
            // is reported without an entry name.
            const ReadFailure why = Cancellation::IsCancelled() ? ReadFailure::Cancelled
                                    : file.size() == 0          ? ReadFailure::EmptyDocument
                                                                : ReadFailure::NoAppInfo;
            detail::setRead(report, why, why == ReadFailure::Cancelled ? QString() : detail::editorVersionEntryName());
        }
    } catch (const std::exception&) {
        // The outputs keep what they hold.
        if (projectAppName.empty() && projectAppVersion.empty() && componentEditorVersion.empty())
            detail::setRead(report, ReadFailure::Other);
    }
}

} // namespace orlabrix
