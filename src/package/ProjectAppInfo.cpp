#include <orlabrix/KraZipUtils.h>

#include "package/DocumentFacts.h"
#include "package/SingleEntryExtraction.h"

#include <QFile>

#include <array>
#include <exception>
#include <optional>

namespace orlabrix {

void KraZipUtils::GetProjectAppInfo(const std::wstring& packagePath, std::wstring& projectAppName,
                                    std::wstring& projectAppVersion, std::wstring& componentEditorVersion)
{
    projectAppName.clear();
    projectAppVersion.clear();
    componentEditorVersion.clear();
    try {
        const std::optional<detail::ExtractedEntry> entry =
            detail::extractSingleEntry(packagePath, detail::editorVersionEntryName());
        if (!entry)
            return;
        QFile file(entry->filePath);
        if (!file.open(QIODevice::ReadOnly))
            return;
        try {
            detail::scanAppInfo(file, {&projectAppName, &projectAppVersion, &componentEditorVersion});
        } catch (const std::exception&) {
            // The outputs keep what the scan had found.
        }
        file.close();
    } catch (const std::exception&) {
        // The outputs keep what they hold.
    }
}

} // namespace orlabrix
