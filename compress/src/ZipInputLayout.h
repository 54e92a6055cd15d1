#ifndef ORLABRIX_COMPRESS_ZIPINPUTLAYOUT_H
#define ORLABRIX_COMPRESS_ZIPINPUTLAYOUT_H

// How the entries of a ZipInput's archive lie in its file: what the package check and
// update judge an archive's build by, and no reader of entries needs. Not installed;
// exported from the library for the Tools library alone.

#include <orlabrix/ZipInput.h>
#include <orlabrix/orlabrixcompress_export.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orlabrix {

/// \brief Where one entry lies in the archive's file.
struct EntryPlacement
{
    bool known = false;             ///< libzip's reading told where it lies
    std::uint64_t headerOffset = 0; ///< its local header
    std::uint64_t dataOffset = 0;   ///< its data, after the local header
    std::uint64_t end = 0;          ///< past its data and the data descriptor after it, if any
};

/// \brief How the entries lie in the archive's file, and whether its local headers
/// agree with its central directory.
struct ArchiveLayout
{
    /// Every local header gives the name and method that the central directory
    /// gives, and its CRC and sizes (with a data descriptor, those it does not
    /// leave 0).
    bool headersAgree = true;
    /// Every entry whose local header disagrees, by index, where that can be told;
    /// of an entry without data, which libzip never reads, its header is read at
    /// the offset its central record gives.
    std::vector<std::uint64_t> disagreeingEntries;
    /// A local header that readers cannot all take alike, wherever its entry lies.
    struct LocalHeaderFault
    {
        std::uint64_t entry = 0; ///< by index
        /// What is wrong with a local header.
        enum EnWhat
        {
            EnPastEnd,      ///< its name or extra fields run past the end of the file
            EnExtraOverrun, ///< an extra field runs past the extra length the header gives
            EnExtraTwice,   ///< two extra fields of one kind (two ZIP64 fields): readers may take either
        };
        EnWhat what = EnPastEnd; ///< what is wrong with it
    };
    /// Every such header, in the order of the central directory. Read at the offsets
    /// of the directory that the last end record names, where that is libzip's.
    std::vector<LocalHeaderFault> localHeaderFaults;
    std::uint64_t fileSize = 0; ///< the size of the archive's file
    /// By index. Where the headers agree, every entry is placed; where they do
    /// not, only those holding data.
    std::vector<EntryPlacement> entries;

    /// Why GetArchiveLayout gave false.
    enum EnFailure
    {
        EnLaidOut = 0, ///< laid out: it did not fail
        EnNotOpen,     ///< no archive is open
        EnChanged,     ///< another file, or the file in another state, stands at the archive's path
        EnCannotOpen,  ///< the file cannot be opened again
        EnCannotRead,  ///< reading the file again failed
        EnOutOfMemory, ///< libzip ran out of memory
        EnStopped,     ///< keepGoing or the calling thread's cancellation flag stopped it
    };
    /// Why the last GetArchiveLayout gave false; EnLaidOut once one succeeds.
    EnFailure failure = EnNotOpen;
    /// Set by OpenZipFileLaidOut where it gave false: the file was
    /// opened, then not again as it was (failure EnCannotOpen or EnChanged), so the
    /// failure is the layout's rather than the file's.
    bool openedBefore = false;

    /// Set by the caller, if at all: asked now and then while the file is read;
    /// false stops the reading.
    std::function<bool()> keepGoing;
};

/// \brief Finds where the entries of the archive open in input lie, as libzip reads them,
/// and whether the local headers agree with the central directory.
///
/// The file is opened once more, and every local header compared with the central
/// directory as libzip's consistency check (ZIP_CHECKCONS) compares them; where any
/// differs from its central record in what that check compares, the check itself
/// reads them. It also refuses differences that mislead no reader (a higher version
/// needed, the size given before a data descriptor, as Info-ZIP writing to a pipe
/// does) and stops at the first; where it refuses, each entry holding data is
/// opened so that libzip reads its local header, and the fields above are
/// compared at that offset, for every entry. The reading stops soon after
/// layout.keepGoing gives false or the calling thread's cancellation flag of
/// ZipOutput is raised. While it runs, libzip holds the central directory twice.
/// \return true with layout filled in (keepGoing as it was).
/// \ondisk Only reads, one local header after the other; writes nothing.
/// \onfailure false with layout.failure telling why: no archive open, the file at
///         its path no longer the one that was opened, or it cannot be opened or
///         read again, memory, or a stop.
ORLABRIXCOMPRESS_EXPORT bool GetArchiveLayout(ZipInput& input, ArchiveLayout& layout);

/// \brief Opens the archive at zipPath in input, as ZipInput::OpenZipFile does, and lays it out as
/// GetArchiveLayout does, in the same reading of its central directory.
/// \return true with the archive open and layout filled in (keepGoing as it was).
/// \ondisk Only reads.
/// \onfailure false, with no archive open and layout.failure telling why:
///         EnCannotOpen or EnCannotRead for a file that cannot be opened or is no
///         archive libzip reads, else as GetArchiveLayout.
ORLABRIXCOMPRESS_EXPORT bool OpenZipFileLaidOut(ZipInput& input, const std::wstring& zipPath, ArchiveLayout& layout);

/// \brief As GetArchiveLayout, holding the central directory once: the archive is
/// closed while the layout is read, then opened again, provided the same file in
/// the same state still stands at its path. Nothing is current afterwards.
/// \return true with layout filled in and the archive open again.
/// \ondisk As GetArchiveLayout.
/// \onfailure false, as GetArchiveLayout; the archive is closed where it cannot
///         be opened again as it was (layout.failure EnChanged, or what the
///         layout's own reading met).
ORLABRIXCOMPRESS_EXPORT bool GetArchiveLayoutReopening(ZipInput& input, ArchiveLayout& layout);

} // namespace orlabrix

#endif // ORLABRIX_COMPRESS_ZIPINPUTLAYOUT_H
