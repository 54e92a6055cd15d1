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
// refusal gives the failure result. The library never sets TZ; in a process that
// leaves it unset, the GNU C library looks at the zone file again for each entry of
// the package (libzip converts every entry's time), so a large package is read
// faster once the client sets TZ, e.g. to ":/etc/localtime", the system's zone.
//
// GetCategoryGuid and GetProjectAppInfo read the document as XML in bounded memory,
// whatever it holds (under 20 MB above the process's own in our measurements).
// Their reading ends, as at an XML error, where going on would take more: at a
// piece of the document (a text, a comment, a start tag with its attributes, the
// DTD, everything before the root element together) that could hold more than
// 4 Mi characters once its entity references are expanded, each reference counted
// as the most it can give (one reference gives at most 4,096 characters); at a
// start tag with more than about 12,000 attributes; at elements nested deeper than
// 1,024 levels. Carriage returns are dropped as characters of the document's own
// encoding (told from its byte-order mark or the opening "<" of its declaration).
class ORLABRIXTOOLS_EXPORT KraZipUtils
{
public:
    KraZipUtils();
    virtual ~KraZipUtils();
    KraZipUtils(const KraZipUtils&) = delete;
    KraZipUtils& operator=(const KraZipUtils&) = delete;

    // The trimmed GUID attribute of the family parameters document's first
    // "category" element (names matched regardless of case), or empty; also empty
    // when the reading ends at a bound before that element.
    static std::wstring GetCategoryGuid(std::wstring packagePath);

    // The family parameters document's bytes in its own encoding, with carriage
    // returns dropped: the byte 13 in UTF-8 and the single-byte encodings, the code
    // unit 13 in UTF-16 and UTF-32; empty on failure (or for an empty document).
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
    // A text longer than 65,536 characters counts as empty and the reading goes on
    // after it; elements after the point where the reading ends stay unread.
    static void GetProjectAppInfo(const std::wstring& packagePath, std::wstring& projectAppName,
                                  std::wstring& projectAppVersion, std::wstring& componentEditorVersion);
};

} // namespace orlabrix

#endif // ORLABRIX_KRAZIPUTILS_H
