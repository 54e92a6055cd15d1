#ifndef ORLABRIX_KRAZIPUTILS_H
#define ORLABRIX_KRAZIPUTILS_H

#include <orlabrix/orlabrixtools_export.h>

#include <string>

namespace orlabrix {

// Reads and rewrites the documents inside a component package (a zip archive):
// "CustomData/FamilyParameters.xml" and "CustomData/component_editor_version.xml".
// Failures are reported by the result alone: an empty string, false, or empty outputs.
class ORLABRIXTOOLS_EXPORT KraZipUtils
{
public:
    KraZipUtils();
    virtual ~KraZipUtils();
    KraZipUtils(const KraZipUtils&) = delete;
    KraZipUtils& operator=(const KraZipUtils&) = delete;

    // The trimmed GUID attribute of the family parameters document's first
    // "category" element (names matched regardless of case), or empty.
    static std::wstring GetCategoryGuid(std::wstring packagePath);

    // The family parameters document's bytes in its own encoding, with carriage
    // returns dropped; empty on failure (or for an empty document).
    static std::string GetFamilyParametersXml(std::wstring packagePath);

    // Replaces the package's family parameters document with a copy of the file at
    // newXmlPath and carries every other entry over as it was: name bytes, content,
    // time, folder entries, hidden entries. The package is unpacked into a work
    // folder beside packagePath, named by a braced UUID; the new package is written
    // under a hidden temporary name beside the package file (a link is resolved and
    // stays a link), flushed to disk, given the old file's permission bits and moved
    // over it in one step. So the path always holds the old package whole or the
    // new one whole, even if the process dies. True once the new package is in
    // place; on every failure false, with the package byte for byte as it was and
    // neither the work folder nor the temporary file left. Packages with two file
    // entries of one name are refused rather than losing one of them.
    static bool UpdateFamilyParameterXml(std::wstring packagePath, std::wstring newXmlPath);

    // The texts of ProjectAppName, ProjectAppVersion and ComponentEditorVersion in
    // the editor version document; each output is empty where nothing was found.
    static void GetProjectAppInfo(const std::wstring& packagePath, std::wstring& projectAppName,
                                  std::wstring& projectAppVersion, std::wstring& componentEditorVersion);
};

} // namespace orlabrix

#endif // ORLABRIX_KRAZIPUTILS_H
