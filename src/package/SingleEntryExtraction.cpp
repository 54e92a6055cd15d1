#include "package/SingleEntryExtraction.h"

#include <orlabrix/PathUtils.h>
#include <orlabrix/ZipInput.h>

#include <QFile>
#include <QUuid>

namespace orlabrix::detail {

QString familyParametersEntryName()
{
    return QStringLiteral("CustomData/FamilyParameters.xml");
}

QString editorVersionEntryName()
{
    return QStringLiteral("CustomData/component_editor_version.xml");
}

std::optional<ExtractedEntry> extractSingleEntry(const std::wstring& packagePath, const QString& entryName)
{
    if (packagePath.empty() || !QFile::exists(QString::fromStdWString(packagePath)))
        return std::nullopt;
    // Without a known base the folder would land at the file-system root.
    const QString base = QString::fromStdWString(PathUtils::GetAppDataLocalAppFolderPath());
    if (base.isEmpty())
        return std::nullopt;

    ExtractedEntry entry{TemporaryFolder(base + QLatin1Char('/') + QUuid::createUuid().toString()), QString()};
    const std::wstring folder = entry.folder.path().toStdWString();
    if (!PathUtils::EnsureFolderExists(folder))
        return std::nullopt;

    ZipInput archive;
    archive.SetEntrySizeLimit(documentSizeLimit);
    // A package that libzip reads otherwise than other tools is refused as damaged.
    if (!archive.OpenZipFile(packagePath) || !archive.ReadsLastDirectory())
        return std::nullopt;
    if (!archive.GoToEntry(entryName.toStdWString(), false)) {
        archive.CloseZipFile();
        return std::nullopt;
    }
    // The folder is new and ours alone, and goes away with the call: a scratch copy
    // needs no flush to disk.
    const bool taken = archive.TakeCurrentEntryAsScratch(folder);
    archive.CloseZipFile();
    if (!taken)
        return std::nullopt;

    entry.filePath = entry.folder.path() + QLatin1Char('/') + entryName;
    if (!QFile::exists(entry.filePath))
        return std::nullopt;
    return entry;
}

} // namespace orlabrix::detail
