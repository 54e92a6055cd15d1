#ifndef ORLABRIX_PACKAGE_SINGLEENTRYEXTRACTION_H
#define ORLABRIX_PACKAGE_SINGLEENTRYEXTRACTION_H

#include "package/read/ReadReport.h"
#include "files/TemporaryFolder.h"

#include <orlabrix/PackageCheck.h>

#include <QFile>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace orlabrix::detail {

// The entry names of the two documents that the reading operations look at.
QString familyParametersEntryName();
QString editorVersionEntryName();

// The largest document that a reading operation extracts, far above any real one: a
// package must not make a reading call fill the disk. The check reads as much.
constexpr std::uint64_t documentSizeLimit = PackageCheck::MaxDocumentBytes;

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
// entry, the entry is larger than documentSizeLimit or cannot be extracted; any
// folder made is gone by then, and report says which. The causes are told from what
// this one reading met: the package file is held open while the zip library opens
// it, and what the library refused is looked at in that file.
std::optional<ExtractedEntry> extractSingleEntry(const std::wstring& packagePath, const QString& entryName,
                                                 ReadReport& report);

// A document of a package, extracted as extractSingleEntry does and open for reading;
// closed before its folder goes.
class ExtractedDocument
{
public:
    // Where the extraction or the opening fails, isOpen is false and report says why.
    ExtractedDocument(const std::wstring& packagePath, const QString& entryName, ReadReport& report);
    ExtractedDocument(const ExtractedDocument&) = delete;
    ExtractedDocument& operator=(const ExtractedDocument&) = delete;

    bool isOpen() const { return m_file.isOpen(); }
    QFile& file() { return m_file; }

private:
    std::optional<ExtractedEntry> m_entry;
    QFile m_file; // after m_entry, so that it is closed first
};

} // namespace orlabrix::detail

#endif // ORLABRIX_PACKAGE_SINGLEENTRYEXTRACTION_H
