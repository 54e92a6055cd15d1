#ifndef ORLABRIX_PACKAGECHECK_H
#define ORLABRIX_PACKAGECHECK_H

#include <orlabrix/orlabrixtools_export.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orlabrix {

/// \brief Tells whether a component package is sound before it is used: every entry
/// read through to its end and checked, the layout of the archive's file compared
/// with its central directory, and both documents read as XML.
///
/// A check writes nothing anywhere (no temporary folder either) and only reads the
/// package. The documents are read into memory, each up to 256 MiB
/// (MaxDocumentBytes), and scanned in the bounded memory of the reading operations
/// of KraZipUtils; every other entry is read through 64 KiB of memory. Calls on any
/// packages may overlap.
///
/// What is a problem, and what only a warning:
/// - problems: an entry that does not read whole or does not match its CRC or sizes,
///   or declares more than its method can give from its compressed bytes
///   (Damaged); a name that climbs out of the folder it is extracted into, is
///   absolute or starts with a drive letter, or an entry stored as a symbolic link
///   (Unsafe); a method or encryption this build cannot read (UnreadableMethod); a
///   local header that disagrees with the central directory, also of an entry
///   without data, one that runs past the end of the file, or whose extra fields
///   overrun it or hold one kind twice, and a Zip64 end record whose length is not
///   what it holds (InconsistentHeaders); an entry whose compressed size runs past
///   the end of the file (Damaged, told instead of an overlap); bytes between the
///   central directory and the end record, which unzip and Python refuse (ExtraBytes,
///   as a problem); a file of several central directories of which libzip reads
///   another than the last end record names, as unzip and Python do (OtherDirectory,
///   see ZipInput::ReadsLastDirectory; the report then gives no category GUID or
///   application facts, as the reading operations give none);
///   entries whose data overlap, as an overlapping zip bomb is built (Overlap); a
///   file entry and a folder entry of one path (PathConflict); entries that together
///   expand past 1,100 times the package's size and past 4 GiB, of which the rest is
///   not read (TooMuchData); a document that is missing, unreadable or not
///   well-formed, a family parameters document without a category GUID, an editor
///   version document without any of its three elements; a file that is no zip
///   archive libzip can open (NotAnArchive), told as not a zip archive, a damaged
///   one, one behind data put in front without its offsets moved, one whose offsets
///   leave out bytes between its entries (surplus data descriptors), one whose central
///   extra fields are followed by bytes libzip refuses, or one part of a split
///   archive, which is not supported (also where libzip opens it);
/// - warnings: a name stored in a legacy code page (LegacyName); two entries that
///   land at one path, of which the reading operations take the first
///   (Duplicate); bytes before the first entry, between entries or before the
///   central directory, where the offsets account for them, as a self-extracting
///   archive carries (ExtraBytes); an entry that expands more than deflate ever can,
///   1,032 times (Expansion); on every platform, a name that cannot be extracted on
///   Windows, for the first of its components (folders included) that Windows
///   refuses or changes, each entry told once: a "\\" (WindowsBackslash), one of
///   < > : " | ? * or U+0001 to U+001F (WindowsCharacter), a device name, whatever
///   its case and extension and with spaces before its first dot ("NUL", "aux.obj",
///   "nul .txt", "COM1" to "COM9" and "LPT1" to "LPT9", also with the digits
///   ¹ ² ³, "CONIN$", "CONOUT$": WindowsDeviceName), a trailing dot or space
///   (WindowsTrailingDot), over 255 UTF-16 code units (WindowsLongName), judged in
///   that order; and two entries whose paths differ only in case (each UTF-16 code
///   unit's simple upper case, as NTFS compares names) or in the trailing dots and
///   spaces of their components, so that they land on one file on Windows
///   (WindowsSameName, told on the later one). An entry of the exact path of an
///   earlier one is a Duplicate (or a PathConflict) and no more, and an entry with
///   a name that Windows refuses is told for that alone.
///
/// Every local header that disagrees with the central directory is named. A package
/// with an entry of method 99 (AES) that lacks its AES extra field is told as "a
/// damaged zip archive" (NotAnArchive), without the entry.
class ORLABRIXTOOLS_EXPORT PackageCheck
{
public:
    /// Holds nothing: the check is a static function.
    PackageCheck() = delete;

    /// The largest document that is read (256 MiB), as for the reading operations.
    static constexpr std::uint64_t MaxDocumentBytes = std::uint64_t(256) * 1024 * 1024;

    /// How much a finding weighs.
    enum class Severity
    {
        Problem, ///< the package is not sound
        Warning, ///< worth knowing; the package may still be sound
    };

    /// What a finding is about.
    enum class FindingKind
    {
        Damaged,             ///< the entry's data do not read whole or true, or its sizes lie
        Unsafe,              ///< the entry would not be extracted: its name climbs out, or it is a link
        UnreadableMethod,    ///< compressed or encrypted in a way this build cannot read
        InconsistentHeaders, ///< a local header disagrees with the central directory
        Overlap,             ///< the entry's data overlap another's
        PathConflict,        ///< a file entry and a folder entry of one path
        LegacyName,          ///< a name stored in a legacy code page
        Duplicate,           ///< lands where an earlier entry does
        ExtraBytes,          ///< bytes that belong to no entry, before, between or after the entries
        Expansion,           ///< expands more than deflate can
        TooMuchData,         ///< the entries together expand past what the check reads (a zip bomb)
        MissingDocument,     ///< one of the two documents is not in the package
        UnreadableDocument,  ///< a document's entry does not read, or is too large
        MalformedDocument,   ///< a document is not well-formed XML (or goes past the bounds)
        NoCategory,          ///< the family parameters document names no category GUID
        NoAppInfo,           ///< the editor version document names none of its three elements
        NotAnArchive,        ///< the file is not a zip archive that can be opened
        Unreadable,          ///< the path is no file that can be read
        WindowsBackslash,    ///< cannot be extracted on Windows: a "\\" in a name, a folder separator there
        WindowsCharacter,    ///< cannot be extracted on Windows: one of < > : " | ? * or a control character
        WindowsDeviceName,   ///< cannot be extracted on Windows: a device name (CON, NUL, COM1, aux.obj, ...)
        WindowsTrailingDot,  ///< cannot be extracted on Windows: a name that ends in a dot or a space
        WindowsLongName,     ///< cannot be extracted on Windows: a name over 255 UTF-16 code units
        WindowsSameName,     ///< lands on Windows where an earlier entry does: only case, or trailing dots and spaces,
                             ///< differ
        OtherDirectory,      ///< the library reads another central directory than the last end record names
    };

    /// One thing found wrong.
    struct Finding
    {
        FindingKind kind = FindingKind::Damaged; ///< what it is about
        Severity severity = Severity::Problem;   ///< how much it weighs
        std::wstring entry;                      ///< the entry's name; empty when about the whole package
        /// One line, in English, without the entry's name; for Unreadable and
        /// NotAnArchive, what follows the package's path ("is not a zip archive").
        std::wstring message;
    };

    /// How one of the two documents reads.
    enum class DocumentState
    {
        WellFormed,    ///< read whole as XML, within the bounds of the reading operations
        Missing,       ///< the package has no entry of its name
        Unreadable,    ///< its entry does not read (see the entry's findings), or is too large
        NotWellFormed, ///< not XML, broken off, or beyond the bounds
    };

    /// One of the two documents.
    struct Document
    {
        std::wstring name; ///< KraZipUtils::FamilyParametersDocument or KraZipUtils::EditorVersionDocument
        DocumentState state = DocumentState::Missing; ///< how it reads
        std::wstring detail;                          ///< why, where it is unreadable or not well-formed; else empty
    };

    /// What the check concludes.
    enum class Verdict
    {
        Sound,    ///< no problem (there may be warnings)
        Problems, ///< at least one finding is a problem
        Stopped,  ///< the cancellation flag stopped the check; the findings are those found so far
    };

    /// All that a check found.
    struct Report
    {
        Verdict verdict = Verdict::Problems; ///< the conclusion
        std::uint64_t entries = 0;           ///< in the central directory
        std::uint64_t files = 0;             ///< entries whose name does not end in "/"
        std::uint64_t folders = 0;           ///< entries whose name ends in "/"
        std::uint64_t bytes = 0;             ///< the entries' sizes as declared, together
        std::vector<Finding> findings;       ///< in the order of the entries, then the documents'
        std::vector<Document> documents;     ///< both, in the order above, once the archive opened
        std::wstring categoryGuid;           ///< as GetCategoryGuid would give it
        std::wstring projectAppName;         ///< as GetProjectAppInfo would give them
        std::wstring projectAppVersion;      ///< as GetProjectAppInfo would give it
        std::wstring componentEditorVersion; ///< as GetProjectAppInfo would give it
    };

    /// Told the bytes read so far (of Report::bytes, the total) while a check runs,
    /// after each piece of an entry and now and then while a document is scanned;
    /// told (0, 0) now and then while the layout is read, before the total is known.
    /// It only hears: the calling thread's cancellation flag of OrlaBrixCompress
    /// (Cancellation::SetCancellationFlag) stops the check, at any of these steps; the
    /// hook may raise it.
    using Progress = std::function<void(std::uint64_t bytesDone, std::uint64_t bytesTotal)>;

    /// \brief Checks the package at packagePath.
    /// \return The report; its verdict is Sound exactly when no finding is a problem.
    /// \ondisk Only reads the package: nothing is written, no folder is made.
    /// \onfailure A report whose verdict is Problems, with one finding Unreadable (no
    ///         file at the path, a folder, a file that cannot be opened) or
    ///         NotAnArchive; Unreadable too when the file changed or cannot be read
    ///         again while it is checked, said as which; Stopped when the
    ///         cancellation flag was raised.
    static Report Check(const std::wstring& packagePath, const Progress& progress = Progress());

    /// \brief Why the file at packagePath is no package that can be opened at all,
    /// in the words of Check's one Unreadable or NotAnArchive finding.
    /// \return Empty when the file opens as a zip archive; else what follows the
    ///         package's path: "does not exist", "is not a zip archive", "is a damaged
    ///         zip archive", "has N bytes before its zip archive that the archive's
    ///         offsets leave out ...".
    /// \ondisk Only reads the file's first bytes and its end, and opens it as Check
    ///         does.
    /// \onfailure As the return.
    static std::wstring ArchiveProblem(const std::wstring& packagePath);

    /// \brief Whether the file at documentPath is a document that the reading
    /// operations read whole: well-formed XML within their bounds, as Check reads the
    /// documents of a package. For a document about to go into a package, which
    /// KraZipUtils::UpdateFamilyParameterXml copies whatever it holds.
    /// \return Empty for a well-formed document; else where the reading stopped and
    ///         why, as "line L, column C: what".
    /// \ondisk Only reads the file, in pieces, in the bounded memory of the reading
    ///         operations, to its end.
    /// \onfailure "cannot be read: ..." where the file cannot be opened, and "stopped
    ///         before the end" once the calling thread's cancellation flag of
    ///         OrlaBrixCompress (Cancellation::SetCancellationFlag) is raised.
    static std::wstring DocumentProblem(const std::wstring& documentPath);
};

} // namespace orlabrix

#endif // ORLABRIX_PACKAGECHECK_H
