#ifndef ORLABRIX_KRAZIPUTILS_H
#define ORLABRIX_KRAZIPUTILS_H

#include <orlabrix/orlabrixtools_export.h>

#include <string>

namespace orlabrix {

/// \brief Reads and rewrites the documents inside a component package (a zip archive):
/// "CustomData/FamilyParameters.xml" (FamilyParametersDocument) and
/// "CustomData/component_editor_version.xml" (EditorVersionDocument).
///
/// Failures are reported by the result alone: an empty string, false, or empty
/// outputs; the causes are not told apart, but by the overloads with a report: an
/// UpdateReport says why an update failed, a ReadReport why a reading gave nothing.
/// Paths are std::wstring, mapped to file names as PathUtils says.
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
/// whatever it holds. Their reading ends, as at an XML error, where going on would take
/// more: at a piece of the document (a text, a comment, a start tag with its
/// attributes, the DTD, everything before the root element together) that could hold
/// more than 4 Mi characters once its entity references are expanded, each reference
/// counted as the most it can give (one reference gives at most 4,096 characters); at a
/// start tag with more than about 12,000 attributes; at elements nested deeper than
/// 1,024 levels. Carriage returns are dropped as characters of the document's own
/// encoding (told from its byte-order mark or the opening "<" of its declaration).
///
/// The package operations can be stopped from another thread: the calling thread's
/// cancellation flag of OrlaBrixCompress (Cancellation::SetCancellationFlag) stops their
/// reading and writing soon after it is raised. A stopped reading operation gives
/// its failure result; a stopped update gives false with UpdateFailure::Cancelled,
/// also when the flag is raised after the new package is written but before it
/// takes the old one's place. Either removes what it made first, and the package is
/// as it was.
///
/// The library never sets TZ: entry times are read and written in the local time
/// zone of the process.
class ORLABRIXTOOLS_EXPORT KraZipUtils
{
public:
    /// Holds nothing: every operation is static.
    KraZipUtils();
    /// Nothing to release.
    virtual ~KraZipUtils();
    KraZipUtils(const KraZipUtils&) = delete;
    KraZipUtils& operator=(const KraZipUtils&) = delete;

    /// The entry name of the family parameters document in a package.
    static constexpr const wchar_t FamilyParametersDocument[] = L"CustomData/FamilyParameters.xml";
    /// The entry name of the editor version document in a package.
    static constexpr const wchar_t EditorVersionDocument[] = L"CustomData/component_editor_version.xml";

    /// \brief The category GUID of the package at packagePath.
    /// \return The trimmed GUID attribute of the family parameters document's first
    ///         "category" element (element and attribute names matched regardless of
    ///         case).
    /// \ondisk A temporary {uuid} folder under the application data folder, removed
    ///         before the call returns (see the class).
    /// \onfailure Empty: for an empty path, nothing at it, an unknown application
    ///         data folder or one where the folder cannot be made, a file that is not
    ///         a readable zip archive (also one of which libzip would read another
    ///         central directory than the last end record names, as other tools do:
    ///         see ZipInput::ReadsLastDirectory), a package without the document or with one over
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

    /// Why a reading operation gave nothing. The codes that an update shares with
    /// it (ReadFailureCode) are the update's, so that scripts see one word for one
    /// cause.
    enum class ReadFailure
    {
        None = 0,         ///< the reading found what it looks for
        PackageMissing,   ///< no file at the package path; no subject for an empty path
        BrokenLink,       ///< the package path is a symbolic link to nothing
        PermissionDenied, ///< the package, or a folder on the way to it, may not be read; the system's words in detail
        PackageInUse,     ///< another program holds the package so that it cannot be read (Windows)
        PackageIsFolder,  ///< the package path names a folder
        NotARegularFile,  ///< the package path names a device, a FIFO or a socket
        NotAZipArchive,   ///< the package is not a zip archive at all
        DamagedPackage,   ///< a zip archive that the zip library cannot open (truncated, broken directory)
        LeadingBytes,     ///< bytes put in front of the archive without moving its offsets; their number in detail
        BytesBetweenEntries, ///< bytes between the entries that the archive's offsets leave out; their number in detail
        SplitArchive,        ///< one part of an archive split over several files
        ExtraFieldTail, ///< a central record (subject, its name's bytes as Latin-1) whose extra fields are followed by
                        ///< bytes that are no field; their number in detail
        OtherDirectory, ///< a second central directory, which the zip library reads instead of the one other tools read
        NoDocument,     ///< the package holds no entry of the document's name (subject)
        DataFolderUnknown,    ///< no application data folder is known to extract into
        DataFolderUnwritable, ///< the application data folder (subject) cannot take the extracted document
        DocumentTooLarge,     ///< the document (subject) declares more than 256 MiB; its declared size in detail
        FileSizeLimit,   ///< the document (subject) is larger than the process's file size limit lets it write; its
                         ///< declared size in detail
        DamagedDocument, ///< the document (subject) does not read whole: truncated, broken data, a wrong CRC, longer
                         ///< than it declares
        UnsupportedDocument, ///< the document (subject) is encrypted, of a method that cannot be read, or a link
        PackageChanged,      ///< another file took the package's path while the reading opened it
        Cancelled,           ///< the calling thread's cancellation flag was raised (see the class)
        EmptyDocument,       ///< the document (subject) is empty
        NoCategoryGuid,      ///< the family parameters document (subject) gives no GUID of a first category element
        NoAppInfo,           ///< the editor version document (subject) gives none of the three texts
        Other,               ///< a failure of the system that none of the others names (subject where one applies)
    };
    /// What a reading call said: the cause, and the path or entry name it concerns.
    struct ReadReport
    {
        ReadFailure failure = ReadFailure::None; ///< the cause; None after a success
        std::wstring
            subject; ///< the package path, the data folder or the document's entry name; empty where none applies
        /// More of the cause, where the cause says so: the system's words, a number of
        /// bytes; empty otherwise.
        std::wstring detail;
    };

    /// \brief GetCategoryGuid, telling why it found no GUID.
    ///
    /// The cause is found in the one reading of the package: the file is opened once
    /// and held while the zip library reads it, and what the library refused is told
    /// from that open file's bytes, so a package replaced afterwards does not change
    /// the answer.
    /// \return As the one-argument call.
    /// \ondisk As the one-argument call.
    /// \onfailure Empty, with report set to the cause; on success report holds
    ///         ReadFailure::None and no subject.
    static std::wstring GetCategoryGuid(std::wstring packagePath, ReadReport& report);

    /// \brief GetFamilyParametersXml, telling why it gave nothing.
    /// \return As the one-argument call.
    /// \ondisk As the one-argument call.
    /// \onfailure Empty, with report set to the cause as for GetCategoryGuid's
    ///         report; EmptyDocument for an empty document.
    static std::string GetFamilyParametersXml(std::wstring packagePath, ReadReport& report);

    /// \brief A stable lower_snake_case code for scripts ("no_document").
    /// \return The code of failure; codes are never changed once released.
    /// \ondisk Nothing.
    /// \onfailure "other" for a value outside the enumeration.
    static const char* ReadFailureCode(ReadFailure failure);

    /// \brief A short English phrase for people ("the package holds no such
    /// document"), without the subject.
    /// \return The phrase; empty for ReadFailure::None.
    /// \ondisk Nothing.
    /// \onfailure The phrase of ReadFailure::Other for a value outside the
    ///         enumeration.
    static std::wstring ReadFailureText(ReadFailure failure);

    /// Why an update failed.
    enum class UpdateFailure
    {
        None = 0,               ///< the update did not fail
        PackageMissing,         ///< no file at the package path (or an empty path)
        DocumentMissing,        ///< no file at the document path (or an empty path)
        PermissionDenied,       ///< a file or folder that this user may not read, enter or change
        NotARegularFile,        ///< the package path names a folder, a device or a FIFO
        DocumentNotRegularFile, ///< the document path names a folder, a device or a FIFO
        DocumentTooLarge,       ///< the document is longer than the reading operations take (256 MiB)
        NotAZipArchive,         ///< the package is not a zip archive at all
        DamagedPackage,         ///< a zip archive that cannot be read whole (truncated, broken data)
        UnsupportedEntry, ///< an entry that cannot be carried over: encrypted, of a method that cannot be read, a link,
                          ///< a NUL in its name
        UnsafeEntryName,  ///< an entry whose name leads out of the package's folder
        DuplicateEntry,   ///< two entries of one path
        LeadingBytes,     ///< bytes before the first entry (a self-extracting stub)
        UncarriableComment, ///< no longer given: the archive comment is copied as stored
        DocumentPlaceTaken, ///< the package holds a file where the document's folder must go
        PathTooLong,        ///< a path beyond what the system takes
        DiskFull,           ///< no room or no inodes left
        ReadOnly,           ///< a read-only folder, file or file system
        FileSizeLimit,      ///< the process's file size limit is too small for the new package
        PackageChanged,     ///< another writer changed or replaced the package meanwhile
        Cancelled,          ///< the calling thread's cancellation flag was raised (see the class)
        Other,              ///< a failure of the system that none of the others names
        InconsistentEntry, ///< an entry whose local header disagrees with the central directory, or whose data overlaps
                           ///< another's
        PathConflict,      ///< an entry that needs a folder where another is a file, or the other way round
        PackageBusy, ///< another update held the package's lock for longer than UpdateOptions::lockWaitMilliseconds
        DocumentNotWellFormed, ///< the document is not well-formed XML, where UpdateOptions::requireWellFormedDocument
                               ///< asks
        AccessNotKept,  ///< the new version could not be given the package's group, access control list or extended
                        ///< attributes
        HardLinked,     ///< the package file has other names (hard links), which would keep the old version
        PackageInUse,   ///< another program holds the package open in a way that keeps it from being replaced (Windows)
        OtherDirectory, ///< libzip reads another central directory than the one the last end record names, as other
                        ///< tools do: readers see different packages
        EndRecordInComment, ///< the archive comment, which the new version carries after its own end record, holds an
                            ///< end record that other tools would take instead
    };
    /// What an update call said: the cause, and the path or entry name it concerns.
    struct UpdateReport
    {
        UpdateFailure failure = UpdateFailure::None; ///< the cause; None after a success
        std::wstring subject;                        ///< a path or an entry name; empty where none applies
        /// More of the cause, where there is more to tell: where and why the document is
        /// not well-formed, the package file's number of links, the group or attribute
        /// that could not be given back; empty otherwise.
        std::wstring detail;
    };

    /// How an update goes about a package; the defaults are those of the calls
    /// without options.
    struct UpdateOptions
    {
        /// How long to wait for another update of the package to end, in
        /// milliseconds: negative (the default) for as long as it takes, 0 not at all.
        /// Past it the update fails with PackageBusy. The wait ends at once, with
        /// Cancelled, when the calling thread's cancellation flag is raised.
        long long lockWaitMilliseconds = -1;
        /// Called once, on the calling thread, when the update has waited about a
        /// second for another update of the package, with waitingContext; for a word
        /// to the user. Not called where there is no wait.
        void (*waiting)(void* context) = nullptr;
        /// What waiting is called with.
        void* waitingContext = nullptr;
        /// Refuse a document that is not well-formed XML as the reading operations
        /// read it (DocumentNotWellFormed, the place and cause in detail). The bytes
        /// checked are the bytes written: the document is read once.
        bool requireWellFormedDocument = false;
        /// Update a package file that has other names (hard links) too. The update
        /// writes a new file, so those names keep the old version; by default such a
        /// package is refused with HardLinked, the number of links in detail.
        bool breakHardLinks = false;
    };

    /// \brief Replaces the package's family parameters document with a copy of the
    /// file at newXmlPath and copies every other entry over as it is stored.
    ///
    /// The entries are written in this order: the top-level files by name, then the
    /// top-level folders by name, each followed by everything below it, its own
    /// folder entry first and the rest by their paths below it (names compared as
    /// UTF-16 code units, case counting). A package without the document gets it as
    /// its last entry (libzip adds entries only behind those it copies). Each entry
    /// is copied as stored: its compressed bytes are never decompressed for the copy,
    /// and its name bytes, UTF-8 mark, method, CRC, sizes, times, attributes, version
    /// made by, extra fields and comment stay, as does the archive comment; what libzip
    /// writes anew is listed at ZipUpdate. Names that a file system would change or
    /// refuse (a "\\", a trailing dot, a device name, names that differ only in case)
    /// are carried byte for byte. The document's entry takes the document's bytes,
    /// deflated, with the time of the update.
    /// \return true once the new package is in place at packagePath.
    /// \ondisk Nothing is unpacked: before anything is written, every entry is read
    ///         through to its end and its CRC and sizes checked (on several threads
    ///         for a large package, holding a few pieces of 64 KiB), and the names and
    ///         the local headers are checked against the central directory. The new
    ///         package is then written under a hidden temporary name
    ///         (".orlabrix-UUID.partial") beside the package file (a link is resolved
    ///         and stays a link), in a file created 0600 on Unix (on Windows it takes
    ///         the access rules of the package's folder) through the folder opened
    ///         once at the start: it is created, written, flushed, checked and moved
    ///         relative to that folder's descriptor (on Windows through the new file's
    ///         own handle), so nobody who renames things in the folder meanwhile can
    ///         make it land elsewhere. Only just before it replaces the old file in one
    ///         step is it given the old file's access: on Unix its group, its extended
    ///         attributes with its access control list (none of the folder's default
    ///         list that the old file lacks), its permission bits and, where root
    ///         updates, its owner (any other user's update leaves the new package
    ///         theirs); on Windows its access rules. Where the group, the list or an
    ///         attribute cannot be given (a set-group-ID folder's group, a group the
    ///         user is not in), the update fails with AccessNotKept rather than open
    ///         the package to others. So the path always holds the old package whole
    ///         or the new one whole, even if the process dies (a killed process leaves
    ///         the temporary file behind, readable by its owner alone). The update needs
    ///         room for the new package only; nothing is written under the application
    ///         data folder. The document is read once, to its end, whatever size the
    ///         system reports for it, and what was read is what is written (and, where
    ///         UpdateOptions ask, what is checked).
    ///
    ///         A package that this user may not write is refused before anything is
    ///         made, as the system judges a write to it (access with W_OK on Unix, the
    ///         read-only attribute on Windows): ReadOnly for a read-only file (one
    ///         without write bits, or its owner's without the owner's), PermissionDenied
    ///         for another's, and for another's file in a sticky folder (naming the
    ///         folder). So is a package file with other names (hard links), HardLinked
    ///         with the number of links: a new file under one name would leave the old
    ///         package under the others (UpdateOptions::breakHardLinks updates it
    ///         anyway). A package given by a link is the file the link names; should the
    ///         link be pointed elsewhere before the replacement, the update fails with
    ///         PackageChanged.
    ///
    ///         Updates by this library of one package run one after the other: each
    ///         takes an advisory lock on the package file (flock on Unix, LockFileEx
    ///         on one byte far past its end on Windows) before it reads it and holds
    ///         it until the new file is in place, so that the second waits for the
    ///         first and reads what it left: for as long as it takes by default, as
    ///         long as UpdateOptions::lockWaitMilliseconds says otherwise (then
    ///         PackageBusy), and never past the raising of the calling thread's
    ///         cancellation flag (then Cancelled). The lock is tried again every few
    ///         milliseconds (25 at the most), as neither platform's lock waits for a
    ///         time or a flag. Where the file system has no such locks the update goes
    ///         on without. Other writers take
    ///         no such lock; against them the package's identity (file, size, times)
    ///         as read is compared with what stands at the path (and, on Unix, in the
    ///         folder opened) just before the replacement, and on Linux the two files
    ///         are exchanged in one step and the one taken out is compared again, the
    ///         exchange undone if it is not the file that was read; a file renamed
    ///         over the new version just after the exchange stands (PackageChanged),
    ///         as it would have over the old one. What cannot be
    ///         caught: a writer that holds the package open and writes into it after
    ///         that last comparison (its bytes go into the old file, now gone), and on
    ///         Windows and file systems that cannot exchange, a replacement of the
    ///         package in the moment between the last comparison and the move. Where
    ///         Windows will not replace a file that the lock holds open, the lock goes
    ///         just before the move; an update that takes it in that moment then fails
    ///         with PackageChanged rather than waiting.
    /// \onfailure false, with the package byte for byte as it was and no temporary
    ///         file left: for an empty or missing path or document, a document that is
    ///         not a regular file or is over 256 MiB, a package that cannot be read
    ///         whole, has bytes before its first entry, an entry that cannot be carried
    ///         over (encrypted, of a method that cannot be read, a link, a NUL in its
    ///         name, which libzip reads as a space), two entries of one path, a file
    ///         and a folder of one path, a local header that disagrees with the central
    ///         directory or entries whose data overlap (readers would see different
    ///         packages), a file of several central directories of which libzip
    ///         reads another than the last end record names (OtherDirectory), an archive
    ///         comment holding an end record, which the new package would carry after its
    ///         own (EndRecordInComment), too little room or another failure of the system, a package
    ///         that this user may not write or that has other names, a group or access
    ///         rule that cannot be given to the new package, and a package that another
    ///         writer changed after it was read.
    static bool UpdateFamilyParameterXml(std::wstring packagePath, std::wstring newXmlPath);

    /// \brief UpdateFamilyParameterXml, telling why it failed.
    ///
    /// The cause is the system's own word where it gives one (the error of the call
    /// that failed, also of the writes of the new package), else what the checks of
    /// the package found, naming the entry.
    /// \return As the two-argument call.
    /// \ondisk As the two-argument call.
    /// \onfailure false, with report set to the cause and the path or entry name it
    ///         concerns; on success report holds UpdateFailure::None and no subject.
    static bool UpdateFamilyParameterXml(std::wstring packagePath, std::wstring newXmlPath, UpdateReport& report);

    /// \brief UpdateFamilyParameterXml, done as options says and telling why it failed.
    /// \return As the two-argument call.
    /// \ondisk As the two-argument call.
    /// \onfailure As the three-argument call; also PackageBusy once the wait for
    ///         another update is over, DocumentNotWellFormed and HardLinked where
    ///         options ask for those checks.
    static bool UpdateFamilyParameterXml(std::wstring packagePath, std::wstring newXmlPath,
                                         const UpdateOptions& options, UpdateReport& report);

    /// \brief A stable lower_snake_case code for scripts ("permission_denied").
    /// \return The code of failure; codes are never changed once released.
    /// \ondisk Nothing.
    /// \onfailure "other" for a value outside the enumeration.
    static const char* UpdateFailureCode(UpdateFailure failure);

    /// \brief A short English phrase for people ("permission denied"), without the
    /// subject.
    /// \return The phrase; empty for UpdateFailure::None.
    /// \ondisk Nothing.
    /// \onfailure The phrase of UpdateFailure::Other for a value outside the
    ///         enumeration.
    static std::wstring UpdateFailureText(UpdateFailure failure);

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

    /// \brief GetProjectAppInfo, telling why it found none of the three texts.
    /// \ondisk As the four-argument call.
    /// \onfailure The outputs as the four-argument call leaves them; report holds
    ///         the cause where all three are empty (as for GetCategoryGuid's report,
    ///         NoAppInfo where the document names none of them), ReadFailure::None
    ///         where one was found.
    static void GetProjectAppInfo(const std::wstring& packagePath, std::wstring& projectAppName,
                                  std::wstring& projectAppVersion, std::wstring& componentEditorVersion,
                                  ReadReport& report);
};

} // namespace orlabrix

#endif // ORLABRIX_KRAZIPUTILS_H
