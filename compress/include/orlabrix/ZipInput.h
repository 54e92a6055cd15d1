#ifndef ORLABRIX_ZIPINPUT_H
#define ORLABRIX_ZIPINPUT_H

#include <orlabrix/orlabrixcompress_export.h>

#include <cstdint>
#include <memory>
#include <string>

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

    /// \brief Sets the most bytes that TakeCurrentEntry writes for one entry; 0, the
    /// default, means no limit.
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

private:
    friend class ZipOutput; // copies unchanged entries out of an archive that TakeAll extracted

    struct Archive;
    std::unique_ptr<Archive> m_archive;
    std::uint64_t m_entrySizeLimit = 0;
};

} // namespace orlabrix

#endif // ORLABRIX_ZIPINPUT_H
