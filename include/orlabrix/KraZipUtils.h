#ifndef ORLABRIX_KRAZIPUTILS_H
#define ORLABRIX_KRAZIPUTILS_H

#include <orlabrix/orlabrixtools_export.h>

#include <string>

namespace orlabrix {

// Reads and rewrites the documents inside a component package (a zip archive):
// "CustomData/FamilyParameters.xml" and "CustomData/component_editor_version.xml".
// Failures are reported by the result alone: an empty string, false, or empty outputs.
//
// The three reading operations extract their document into a temporary folder and
// refuse one larger than 256 MiB (268,435,456 bytes): one whose header declares more
// before anything is written, one that turns out longer while it is read then. The
// refusal gives the failure result.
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

    // Replaces the package's family parameters document with the file at
    // newXmlPath, keeping every other entry; true once the new package is written.
    static bool UpdateFamilyParameterXml(std::wstring packagePath, std::wstring newXmlPath);

    // The texts of ProjectAppName, ProjectAppVersion and ComponentEditorVersion in
    // the editor version document; each output is empty where nothing was found.
    static void GetProjectAppInfo(const std::wstring& packagePath, std::wstring& projectAppName,
                                  std::wstring& projectAppVersion, std::wstring& componentEditorVersion);
};

} // namespace orlabrix

#endif // ORLABRIX_KRAZIPUTILS_H
