#include <orlabrix/KraZipUtils.h>

#include "package/DocumentScan.h"
#include "package/SingleEntryExtraction.h"

#include <QFile>

#include <array>
#include <exception>
#include <optional>

namespace orlabrix {

namespace {

// Every occurrence of the three elements counts, at any depth; the last one wins,
// and one whose text is too long to keep counts as empty. The scan stops at the
// first XML error, keeping what it found before.
void scanAppInfo(QFile& file, const std::array<std::wstring*, 3>& outputs)
{
    static const std::array<QLatin1String, 3> names = {QLatin1String("ProjectAppName"),
                                                       QLatin1String("ProjectAppVersion"),
                                                       QLatin1String("ComponentEditorVersion")};
    detail::DocumentScan scan(file);
    while (!scan.atEnd()) {
        if (scan.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = scan.reader().name().trimmed().toString();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (name.compare(names[i], Qt::CaseInsensitive) == 0) {
                *outputs[i] = scan.readElementText().value_or(QString()).trimmed().toStdWString();
                break;
            }
        }
    }
}

} // namespace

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
            scanAppInfo(file, {&projectAppName, &projectAppVersion, &componentEditorVersion});
        } catch (const std::exception&) {
            // The outputs keep what the scan had found.
        }
        file.close();
    } catch (const std::exception&) {
        // The outputs keep what they hold.
    }
}

} // namespace orlabrix
