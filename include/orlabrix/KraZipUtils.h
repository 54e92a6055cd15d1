#ifndef ORLABRIX_KRAZIPUTILS_H
#define ORLABRIX_KRAZIPUTILS_H

#include <orlabrix/orlabrixtools_export.h>

#include <string>

namespace orlabrix {

/// \brief Reads and rewrites the documents inside a component package (a zip archive):
/// "CustomData/FamilyParameters.xml" and "CustomData/component_editor_version.xml".
///
/// Failures are reported by the result alone: an empty string, false, or empty
/// outputs; the causes are not told apart. Paths are std::wstring, mapped to file
/// names as PathUtils says.
///
/// The three reading operations (GetCategoryGuid, GetFamilyParametersXml,
/// GetProjectAppInfo) work in a temporary folder: each call creates a folder named
/// by a new braced UUID, "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", under
/// PathUtils::GetAppDataLocalAppFolderPath (making that folder too when it is
/// missing), extracts its one document into it, and removes the folder before it
/// returns, on success and on failure alike. Nothing else is written, and the
/// package is only read. Calls on different packages may overlap: each works in a
/// folder of its own.
///
/// They refuse a document larger than 256 MiB (268,435,456 bytes): one whose header
/// declares more before anything is written, one that turns out longer while it is
/// read then. The refusal gives the failure result.
///
/// GetCategoryGuid and GetProjectAppInfo read the document as XML in bounded memory,
/// whatever it holds (under 20 MB above the process's own in our measurements).
/// Their reading ends, as at an XML error, where going on would take more: at a
/// piece of the document (a text, a comment, a start tag with its attributes, the
/// DTD, everything before the root element together) that could hold more than
/// 4 Mi characters once its entity references are expanded, each reference counted
/// as the most it can give (one reference gives at most 4,096 characters); at a
/// start tag with more than about 12,000 attributes; at elements nested deeper than
/// 1,024 levels. Carriage returns are dropped as characters of the document's own
/// encoding (told from its byte-order mark or the opening "<" of its declaration).
///
/// The library never sets TZ. In a process that leaves it unset, the GNU C library
/// looks at the zone file again for each entry of the package (libzip converts every
/// entry's time), so a large package is read faster once the client sets TZ, for
/// instance to ":/etc/localtime", the system's own zone.
class ORLABRIXTOOLS_EXPORT KraZipUtils
{
public:
    /// Holds nothing: every operation is static.
    KraZipUtils();
    /// Nothing to release.
    virtual ~KraZipUtils();
    KraZipUtils(const KraZipUtils&) = delete;
    KraZipUtils& operator=(const KraZipUtils&) = delete;

    /// \brief The category GUID of the package at packagePath.
    /// \return The trimmed GUID attribute of the family parameters document's first
    ///         "category" element (element and attribute names matched regardless of
    ///         case).
    /// \ondisk A temporary {uuid} folder under the application data folder, removed
    ///         before the call returns (see the class).
    /// \onfailure Empty: for an empty path, nothing at it, an unknown application
    ///         data folder or one where the folder cannot be made, a file that is not
    ///         a readable zip archive, a package without the document or with one over
    ///         the size limit, a document without such an element or attribute, and
    ///         when the reading ends at an XML error or a bound before that element.
    static std::wstring GetCategoryGuid(std::wstring packagePath);

    /// \brief The family parameters document of the package at packagePath, as
    /// stored.
    /// \return The document's bytes in its own encoding (a std::string of bytes, not
    ///         converted), with carriage returns dropped: the byte 13 in UTF-8 and the
    ///         single-byte encodings, the code unit 13 in UTF-16 and UTF-32. The
    ///         document is not parsed.
    /// \ondisk A temporary {uuid} folder under the application data folder, removed
    ///         before the call returns (see the class).
    /// \onfailure Empty, as GetCategoryGuid's package failures; an empty document
    ///         gives empty too.
    static std::string GetFamilyParametersXml(std::wstring packagePath);

    /// \brief Replaces the package's family parameters document with a copy of the
    /// file at newXmlPath and carries every other entry over as it was: name bytes,
    /// content, time, folder entries, hidden entries.
    /// \return true once the new package is in place at packagePath.
    /// \ondisk The package is unpacked into a work folder beside packagePath, named
    ///         by a braced UUID; the new package is written under a hidden temporary
    ///         name (".orlabrix-UUID.partial") beside the package file (a link is
    ///         resolved and stays a link), flushed to disk, given the old file's
    ///         permission bits and moved over it in one step. So the path always holds
    ///         the old package whole or the new one whole, even if the process dies
    ///         (a killed process leaves the work folder and the temporary file
    ///         behind). The application data folder is not used.
    /// \onfailure false, with the package byte for byte as it was and neither the
    ///         work folder nor the temporary file left: for an empty or missing path
    ///         or document, a package that cannot be read whole, a folder beside it
    ///         that cannot be written, too little room. Packages with two file entries
    ///         of one name are refused rather than losing one of them.
    static bool UpdateFamilyParameterXml(std::wstring packagePath, std::wstring newXmlPath);

    /// \brief The application versions recorded in the package at packagePath.
    ///
    /// Sets projectAppName, projectAppVersion and componentEditorVersion to the texts
    /// of the ProjectAppName, ProjectAppVersion and ComponentEditorVersion elements of
    /// the editor version document. A text longer than 65,536 characters counts as
    /// empty and the reading goes on after it; elements after the point where the
    /// reading ends stay unread.
    /// \ondisk A temporary {uuid} folder under the application data folder, removed
    ///         before the call returns (see the class).
    /// \onfailure Each output is emptied first and stays empty where nothing was
    ///         found; all three are empty on the package failures of GetCategoryGuid.
    static void GetProjectAppInfo(const std::wstring& packagePath, std::wstring& projectAppName,
                                  std::wstring& projectAppVersion, std::wstring& componentEditorVersion);
};

} // namespace orlabrix

#endif // ORLABRIX_KRAZIPUTILS_H
