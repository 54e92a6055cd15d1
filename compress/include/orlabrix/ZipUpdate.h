#ifndef ORLABRIX_ZIPUPDATE_H
#define ORLABRIX_ZIPUPDATE_H

#include <orlabrix/orlabrixcompress_export.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orlabrix {

/// \brief Writes a new version of a zip archive: every entry copied as stored, in an
/// order the caller chooses, and one entry given new content.
///
/// Use: OpenZipFile, then ReplaceEntry or AddEntry once, then CloseZipFile, which
/// writes the new version; GetFailure tells why a step gave false. The caller owns
/// both files through a FileAccess: this class reads the archive and writes the new
/// version only through it, and never names a path.
///
/// An entry is copied as stored: its compressed bytes are not decompressed, and its
/// name bytes, UTF-8 mark, method, CRC, sizes, times, attributes, version made by,
/// extra fields and comment are kept, as is the archive comment. What libzip writes
/// anew: each local header, from the central directory's facts and the local header's
/// own extra fields (a local header that said otherwise says the same as the central
/// directory afterwards); the DOS time, which libzip holds as a moment of local time
/// (a time that names a moment comes back as stored, one that names none, such as the
/// hour skipped in spring or the date 0, as the moment libzip reads it as, clamped to
/// 1980-01-01 00:00:00 at the earliest); no data descriptor behind an entry (the sizes
/// are known, so general purpose bit 3 is cleared); Zip64 fields only where a size or
/// offset needs them; a name that libzip reads from a Unicode path extra field (0x7075)
/// as that name, marked as UTF-8; the UTF-8 mark of a name that is plain ASCII, which
/// libzip drops (it changes nothing for ASCII); a NUL in a name, which libzip reads
/// as a space.
/// Bytes outside the entries and the central directory (a stub in front, gaps) are
/// not copied.
class ORLABRIXCOMPRESS_EXPORT ZipUpdate
{
public:
    /// \brief The caller's access to the archive and to the file that the new version
    /// is written into.
    ///
    /// The calls come from the thread that calls ZipUpdate, one at a time.
    class ORLABRIXCOMPRESS_EXPORT FileAccess
    {
    public:
        virtual ~FileAccess();
        /// \brief The archive's size in bytes.
        virtual std::uint64_t ArchiveSize() = 0;
        /// \brief Reads up to length bytes of the archive from offset on into data.
        /// \return The count read, fewer only at the archive's end; -1 on a read error.
        virtual std::int64_t ReadArchive(std::uint64_t offset, void* data, std::size_t length) = 0;
        /// \brief Creates the empty file that the new version goes into.
        virtual bool CreateNewVersion() = 0;
        /// \brief Writes length bytes of the new version at offset (never past its end).
        virtual bool WriteNewVersion(std::uint64_t offset, const void* data, std::size_t length) = 0;
        /// \brief All of the new version is written: makes it durable.
        virtual bool FinishNewVersion() = 0;
        /// \brief Removes the new version, written in part or whole.
        virtual void DiscardNewVersion() = 0;
    };

    /// Why the last step gave false.
    enum EnFailure
    {
        EnNone = 0,            ///< nothing failed
        EnNotOpen,             ///< no archive open, or a step out of order
        EnBadOrder,            ///< the order is not every entry exactly once
        EnReadError,           ///< the caller's ReadArchive failed
        EnNotAnArchive,        ///< libzip cannot read the archive
        EnUnexpectedDirectory, ///< the central directory is not the one its last end record names, or its records do
                               ///< not fill it
        EnBadEntry,            ///< no entry of that index, or another entry of that name already there
        EnUncopyableEntry,     ///< an entry that libzip cannot copy as stored: a NUL in its name (GetFailedEntry says
                               ///< which)
        EnWriteError,          ///< the caller's CreateNewVersion, WriteNewVersion or FinishNewVersion failed
        EnOutOfMemory,         ///< memory ran out
        EnCancelled,          ///< the calling thread's cancellation flag (Cancellation::SetCancellationFlag) was raised
        EnOther,              ///< libzip failed otherwise
        EnEndRecordInComment, ///< the archive comment holds an end record signature, which readers that look for the
                              ///< end record from the file's end would take for the new version's
    };

    /// Where ReplaceEntry's index names no entry.
    static constexpr std::uint64_t NoEntry = ~std::uint64_t(0);

    /// An object with no archive open.
    ZipUpdate();
    /// Discards an archive still open; nothing is written.
    ~ZipUpdate();
    ZipUpdate(const ZipUpdate&) = delete;
    ZipUpdate& operator=(const ZipUpdate&) = delete;

    /// \brief Opens the archive that files reads, its entries to be written in order.
    ///
    /// order[k] is the index (from 0, in the order of the central directory, as
    /// ZipInput numbers the entries) of the entry written k-th; every entry must be
    /// in it once. The central directory is the one the archive's last end record
    /// names.
    /// \return true when the archive is open.
    /// \ondisk Reads the archive through files; writes nothing.
    /// \onfailure false, with GetFailure telling why.
    bool OpenZipFile(FileAccess& files, std::vector<std::uint64_t> order);

    /// \brief Gives the entry at index the content, in place of its stored bytes, and
    /// the name name.
    ///
    /// The entry keeps its place, and its name bytes where they already spell name as
    /// ZipInput decodes names; otherwise it is renamed, its name written as UTF-8. It
    /// is compressed anew (deflated,
    /// or stored where deflating would make it bigger) and written as a regular file
    /// of mode 0644 (made on Unix) with the time of this call, without extra fields or
    /// a comment.
    /// \return true when the content is recorded; nothing is written before CloseZipFile.
    /// \onfailure false (EnBadEntry when there is no such entry or another one of that
    ///         name), and the archive spoilt.
    bool ReplaceEntry(std::uint64_t index, const std::wstring& name, std::string content);

    /// \brief As ReplaceEntry, for an entry name that the archive does not hold: the
    /// new entry comes last, its name written as UTF-8.
    bool AddEntry(const std::wstring& name, std::string content);

    /// \brief Writes the new version through files and closes the archive.
    ///
    /// Reports its progress as step 1 (Cancellation::SetProgressObserver) and stops soon
    /// after the cancellation flag is raised.
    /// \return true once the new version is written whole and FinishNewVersion gave true.
    /// \ondisk CreateNewVersion, WriteNewVersion for every byte in order (but a local
    ///         header written again once its entry's size is known), FinishNewVersion;
    ///         on any failure DiscardNewVersion.
    /// \onfailure false, with GetFailure telling why; nothing is left of the new version.
    bool CloseZipFile();

    /// \brief Why the last step gave false; EnNone after one that succeeded.
    EnFailure GetFailure() const;

    /// \brief The index of the entry that EnUncopyableEntry concerns; NoEntry otherwise.
    std::uint64_t GetFailedEntry() const;

    /// \brief Finds the first entry of the archive that files reads which is marked as
    /// UTF-8 while its name or comment is not UTF-8, for which libzip refuses to open
    /// the whole archive.
    /// \return true with the entry's index (in the order of the central directory) and
    ///         its name's bytes as stored.
    /// \ondisk Only reads.
    /// \onfailure false where there is no such entry or no central directory is found.
    static bool FindMisspeltEntry(FileAccess& files, std::uint64_t& index, std::string& nameBytes);

private:
    struct Archive;
    std::unique_ptr<Archive> m_archive;
    EnFailure m_failure = EnNone;
    std::uint64_t m_failedEntry = NoEntry;
};

} // namespace orlabrix

#endif // ORLABRIX_ZIPUPDATE_H
