#ifndef ORLABRIX_ZIPINPUT_H
#define ORLABRIX_ZIPINPUT_H

#include <orlabrix/orlabrixcompress_export.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orlabrix {

/// \brief Reads one zip archive. Entry names are full names from the archive root
/// with "/" between folders, decoded as the zip format says: UTF-8 where the archive
/// marks a name as UTF-8, code page 437 otherwise (every byte one character, so the
/// stored bytes can be recovered from the name). Paths are std::wstring, mapped to
/// file names as PathUtils says.
///
/// Extraction never writes outside the folder it is given: an entry whose name is
/// absolute, starts with a drive letter or climbs out through a ".." component (with
/// "/" or "\" between components) is refused, as is an entry stored as a symbolic
/// link, and nothing is written through a link that already stands in the folder.
/// A file is written under a temporary name and gets its own name only once all its
/// bytes have been read and checked, so a failed extraction leaves no partial file.
/// Failures are told by a false result alone.
///
/// Use: OpenZipFile, then GoToEntry and TakeCurrentEntry, or TakeAll, then
/// CloseZipFile. The destructor closes an archive that is still open.
class ORLABRIXCOMPRESS_EXPORT ZipInput
{
public:
    /// An object with no archive open.
    ZipInput();
    /// Closes the archive if one is still open.
    ~ZipInput();
    ZipInput(const ZipInput&) = delete;
    ZipInput& operator=(const ZipInput&) = delete;

    /// \brief Opens the archive at zipPath for reading, closing any archive open
    /// before.
    /// \return true when the file is a zip archive that libzip can read.
    /// \ondisk Only reads; the file stays open until CloseZipFile.
    /// \onfailure false, with no archive open: for a missing or unreadable file and
    ///         one that is not a zip archive.
    bool OpenZipFile(const std::wstring& zipPath);

    /// \brief Makes the entry named entryName current.
    ///
    /// The name must match in full, letter case included unless ignoreCase is true.
    /// The first of several entries of one name wins.
    /// \return true exactly when such an entry exists.
    /// \ondisk Nothing.
    /// \onfailure false, with no entry current (an empty name finds none), also
    ///         when no archive is open.
    bool GoToEntry(const std::wstring& entryName, bool ignoreCase);

    /// \brief Extracts the current entry below folder.
    /// \return true once the entry's file (or folder) stands complete.
    /// \ondisk Writes the current entry to folder + "/" + its name, creating the
    ///         folders on the way; folder must exist. A non-empty fileName replaces
    ///         the entry's name as the path below folder (checked the same way). An
    ///         entry whose name ends in "/" is a folder and is created as one.
    /// \onfailure false, leaving no file of the entry: without a current entry, for a
    ///         refused name, a damaged entry (CRC or deflate error), an entry over the
    ///         size limit, and as soon as the entry gives more bytes than its header
    ///         declares.
    bool TakeCurrentEntry(const std::wstring& folder, const std::wstring& fileName);

    /// \brief Extracts the current entry below folder as a scratch copy, as
    /// TakeCurrentEntry does with an empty fileName, for a folder that is the
    /// caller's own.
    /// \return true once the entry's file (or folder) stands complete.
    /// \ondisk The file is created anew (the take fails where anything stands at its
    ///         path), gets the entry's modification time and is not flushed to disk,
    ///         which a system crash may then lose.
    /// \onfailure false, as for TakeCurrentEntry; the size limit holds, and a take
    ///         that fails part way removes what it wrote, leaving no partial file.
    bool TakeCurrentEntryAsScratch(const std::wstring& folder);

    /// \brief Sets the most bytes that TakeCurrentEntry and TakeCurrentEntryAsScratch
    /// write for one entry; 0, the default, means no limit.
    ///
    /// An entry whose header declares more is refused before anything is written,
    /// and one that turns out longer while it is read is refused then, leaving no
    /// file. TakeAll is not limited. The setting stays across archives.
    void SetEntrySizeLimit(std::uint64_t maxBytes);

    /// \brief Extracts every entry of the archive below folder.
    /// \return true once every entry is written.
    /// \ondisk Writes every entry below folder (an existing, empty folder), checked
    ///         as TakeCurrentEntry checks them, as a scratch copy: each file is created
    ///         anew, never replacing anything, takes its entry's modification time and
    ///         is not flushed to disk. Of several entries of one path (however their
    ///         names spell it: "a//b", "a/./b") only the first is written. A ZipOutput
    ///         can copy the entries of the files still as written
    ///         (ZipOutput::CopyUnchangedEntriesFrom). A large archive is extracted by
    ///         several threads, each reading the very file that OpenZipFile opened;
    ///         all of them have ended when the call returns.
    /// \onfailure false. Every name is checked before anything is written: one
    ///         refused name makes the whole call fail with nothing written. After a
    ///         failure part way (a damaged entry, a full disk, another file taking
    ///         the archive's path or the archive changing) the entries written before
    ///         it stay; the caller removes the folder.
    bool TakeAll(const std::wstring& folder);

    /// \brief Closes the archive; nothing is current afterwards. Harmless when none
    /// is open.
    void CloseZipFile();

    /// \brief What the central directory says of one entry.
    struct EntryInfo
    {
        std::wstring name;      ///< decoded as GoToEntry matches it
        std::string storedName; ///< the name's bytes as the archive holds them
        /// Not marked as UTF-8 and not plain ASCII: written in some legacy code page
        /// (code page 437 by the format, often the writer's own in practice), and
        /// decoded here as code page 437.
        bool legacyName = false;
        bool isFolder = false;            ///< the name ends in "/"
        bool isLink = false;              ///< stored as a symbolic link, or of a kind that cannot be told
        bool contained = false;           ///< the name stays inside the folder it is extracted into
        bool sizeKnown = false;           ///< the header declares the size
        std::uint64_t size = 0;           ///< as declared
        std::uint64_t compressedSize = 0; ///< as declared
        int method = 0;                   ///< the compression method's number (0 stored, 8 deflate, 12 bzip2, ...)
        int encryption = 0;               ///< the encryption method's number as libzip tells it; 0 for none
        /// This build can decompress the method, and the entry is not encrypted (no
        /// password is ever given).
        bool methodReadable = false;
    };

    /// \brief How an entry's data reads, from VerifyEntry.
    enum EnEntryCheck
    {
        EnEntrySound = 0,           ///< read whole: as many bytes as declared, the CRC as declared
        EnEntryDamaged,             ///< the data cannot be read: truncated, or broken compressed data
        EnEntryCrcMismatch,         ///< read whole, but the bytes do not give the declared CRC
        EnEntryUnsupported,         ///< encrypted, or compressed by a method that cannot be read
        EnEntryTooLarge,            ///< declared longer than the limit, so not read at all
        EnEntryLongerThanDeclared,  ///< gives more than its header declares, or than the limit
        EnEntryShorterThanDeclared, ///< ends before the size its header declares
        EnEntryMissing,             ///< no archive is open, or it has no entry of that index
        EnEntryStopped,             ///< the caller's hook asked to stop part way
    };

    /// \brief Told the number of bytes an entry has given so far while it is read;
    /// false stops the reading.
    using ReadHook = std::function<bool(std::uint64_t bytesRead)>;

    /// \brief The number of entries of the open archive.
    /// \return the count; 0 when none is open.
    /// \ondisk Nothing.
    /// \onfailure 0.
    std::uint64_t GetEntryCount();

    /// \brief The facts of the entry at index (from 0, in the order of the central
    /// directory).
    /// \return true with info filled in.
    /// \ondisk Nothing.
    /// \onfailure false, and info as it was, when there is no such entry.
    bool GetEntryInfo(std::uint64_t index, EntryInfo& info);

    /// \brief Reads the entry at index through to its end and checks it.
    ///
    /// An entry whose header declares more than maxBytes (0 for no limit) is not
    /// read; one that gives more than its header declares or than maxBytes is read
    /// no further, so a small entry that expands without end costs no more than
    /// maxBytes of reading.
    /// \return EnEntrySound for an entry that reads whole and true, else what is wrong.
    /// \ondisk Writes nothing, and holds no more than 64 KiB of the entry in memory,
    ///         whatever it holds.
    /// \onfailure EnEntryMissing when no archive is open or there is no such entry.
    EnEntryCheck VerifyEntry(std::uint64_t index, std::uint64_t maxBytes);

    /// \brief As VerifyEntry, telling hook how far the reading has come after each
    /// piece (at most 64 KiB); the reading stops with EnEntryStopped when hook gives
    /// false.
    EnEntryCheck VerifyEntry(std::uint64_t index, std::uint64_t maxBytes, const ReadHook& hook);

    /// \brief Reads every entry through to its end and checks it, as VerifyEntry does
    /// without a limit, on several threads for a large archive.
    ///
    /// Reports its progress as step 0 (Cancellation::SetProgressObserver) and stops soon
    /// after the calling thread's cancellation flag is raised (EnEntryStopped).
    /// \return EnEntrySound when every entry reads whole and true; else what is wrong
    ///         with one that does not, its index in failedIndex (of several found wrong
    ///         at once, the first).
    /// \ondisk Writes nothing. Each thread but the calling one reads through a handle
    ///         of its own, opened again where the same file in the same state still
    ///         stands at the archive's path; each holds the central directory, so an
    ///         archive of very many entries is read by the calling thread alone.
    /// \onfailure EnEntryMissing when no archive is open.
    EnEntryCheck VerifyAllEntries(std::uint64_t& failedIndex);

    /// \brief Reads each entry marked in wanted (one flag an entry, by index) through
    /// to its end and checks it, as VerifyEntry does without a limit; several at a time
    /// on threads of their own in an archive of many entries.
    ///
    /// Sets checks to one EnEntryCheck an entry, as a byte: EnEntrySound for one not
    /// wanted, EnEntryStopped for one whose reading hook or the calling thread's
    /// cancellation flag stopped. hook is told, on the calling thread only, how many
    /// bytes the wanted entries have given in all so far; false stops the reading.
    /// \return false when the reading was stopped.
    /// \ondisk Writes nothing. The threads read runs of the central directory, each
    ///         opened as an archive of its own, so that together they hold little more
    ///         than the open archive does.
    /// \onfailure false, with every entry EnEntryMissing, when no archive is open.
    bool VerifyEntries(const std::vector<bool>& wanted, std::vector<std::uint8_t>& checks, const ReadHook& hook);

    /// \brief Reads the entry at index into bytes, checked as VerifyEntry checks it.
    /// \return EnEntrySound with bytes holding the entry, else what is wrong.
    /// \ondisk Writes nothing; holds the entry in memory, never more than maxBytes of
    ///         it (0 for no limit).
    /// \onfailure What is wrong, as for VerifyEntry, with bytes emptied.
    EnEntryCheck ReadEntry(std::uint64_t index, std::uint64_t maxBytes, std::string& bytes);

    /// \brief Whether libzip reads the open archive from the central directory that
    /// the file's last end record names, as unzip and Python's zipfile do.
    ///
    /// Where the last 64 KiB of the file hold more than one end record, libzip reads
    /// the directory of the one whose entries end last, and also an earlier one where
    /// the last one's entries disagree with their local headers: then readers see
    /// different packages. Their entries are compared by count, name, CRC and sizes.
    /// \return true where the file holds one end record or libzip reads the last one's
    ///         directory, and where that cannot be told (a read error).
    /// \ondisk Reads the file's end; where it holds several end records, opens it once
    ///         more as OpenZipFile does and reads the last one's directory, a window at
    ///         a time.
    /// \onfailure false when no archive is open.
    bool ReadsLastDirectory();

private:
    // The library's own code (ZipOutput copying what TakeAll extracted, the layout's
    // reading) reaches the open archive through it alone.
    friend class ZipInputAccess;

    struct Archive;
    std::unique_ptr<Archive> m_archive;
    std::uint64_t m_entrySizeLimit = 0;
};

} // namespace orlabrix

#endif // ORLABRIX_ZIPINPUT_H
