#ifndef ORLABRIX_PACKAGE_SINGLEENTRYEXTRACTION_H
#define ORLABRIX_PACKAGE_SINGLEENTRYEXTRACTION_H

#include "package/TemporaryFolder.h"

#include <QString>

#include <optional>
#include <string>

namespace orlabrix::detail {

// The entry names of the two documents that the reading operations look at.
QString familyParametersEntryName();
QString editorVersionEntryName();

// One entry of a package, extracted into a fresh temporary folder of its own below
// the application local data folder. The folder goes away with this object, so the
// extracted file must be closed before it does.
struct ExtractedEntry
{
    TemporaryFolder folder;
    QString filePath;
};

// Extracts entryName from the package at packagePath. Nothing is returned when the
// path is empty, nothing stands there, the package is not an archive, lacks the
// entry or the entry cannot be extracted; any folder made is gone by then.
std::optional<ExtractedEntry> extractSingleEntry(const std::wstring& packagePath, const QString& entryName);

} // namespace orlabrix::detail

#endif // ORLABRIX_PACKAGE_SINGLEENTRYEXTRACTION_H
