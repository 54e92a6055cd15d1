#ifndef ORLABRIX_ZIPOUTPUT_H
#define ORLABRIX_ZIPOUTPUT_H

#include <orlabrix/orlabrixcompress_export.h>

#include <memory>
#include <string>

namespace orlabrix {

class ZipInput;

/// \brief Writes one new zip archive: OpenZipFile, the puts, CloseZipFile, then
/// IsComplete to learn whether the archive was written whole.
///
/// Nothing reaches the disk before CloseZipFile: the puts only record what goes into
/// the archive, and the files they name are read when the archive is written. A put
/// that fails spoils the archive: CloseZipFile then writes nothing. Files are deflated,
/// but for very small ones that deflating would make bigger, which are stored; archives
/// past 4 GiB or 65,535 entries are written in the ZIP64 form. Names are written as
/// UTF-8 and marked so (a plain ASCII name needs no mark). Paths are std::wstring,
/// mapped to file names as PathUtils says. An entry's time is written in local time,
/// and one that the format cannot hold, whether a put file's or folder's or a carried
/// one, as the nearer of 1980-01-01 00:00:00 and 2107-12-31 23:59:58 (the earliest and
/// latest it holds).
///
/// The destructor discards an archive that is still open, leaving no file.
class ORLABRIXCOMPRESS_EXPORT ZipOutput
{
public:
    /// How OpenZipFile starts an archive.
    enum EnZipOpenMode
    {
        EnZipCreate = 0, ///< start a new, empty archive where no file stands now
    };

    /// An object with no archive open.
    ZipOutput();
    /// Discards an archive still open, leaving no file.
    ~ZipOutput();
    ZipOutput(const ZipOutput&) = delete;
    ZipOutput& operator=(const ZipOutput&) = delete;

    /// \brief Starts a new archive that CloseZipFile will write at zipPath.
    ///
    /// An archive still open from before is discarded first.
    /// \return true when the archive is open for puts.
    /// \ondisk Nothing yet.
    /// \onfailure false when anything (a file, a folder, a link) stands at zipPath,
    ///         or the mode is not EnZipCreate.
    bool OpenZipFile(const std::wstring& zipPath, EnZipOpenMode mode);

    /// \brief Links this archive to source, an archive open in a ZipInput, for the
    /// puts that follow.
    ///
    /// A put file that source's TakeAll wrote and that is still the same file,
    /// untouched since (same file number, size, modification and change time), gets the
    /// entry it came from copied as stored, compressed bytes, time, attributes and
    /// comment included, rather than compressed again. A put whose name is the name of
    /// an entry of source keeps the name bytes stored there (bytes that are valid UTF-8
    /// get the UTF-8 mark); a folder that source holds as a folder entry is written as
    /// one, with its time, its attributes and the system they belong to. The archive
    /// gets source's archive comment, byte for byte.
    ///
    /// Times go through the local time zone. A stored time that names a moment of local
    /// time comes back as it was stored; one that names none comes back as the moment
    /// it is read as: a time in the hour skipped when clocks go forward as the same
    /// time an hour later, a field out of its range (month 0 or 13, day 0 or 31 of a
    /// 30-day month, hour 24, minute 60) as the moment it amounts to (day 0 as the last
    /// day of the month before), and one that amounts to a moment before 1980 (the
    /// invalid date 0/0 among them) as 1980-01-01 00:00:00, the earliest the format
    /// holds.
    ///
    /// source must outlive this archive and stay open until CloseZipFile: if it was
    /// closed or opened again by then, or its file changed, CloseZipFile writes
    /// nothing.
    /// \return true when the link is made.
    /// \ondisk Nothing.
    /// \onfailure false when no archive is open here or none in source, and when
    ///         source's TakeAll passed over an entry because an earlier one had its
    ///         path, or took one it could not give back as stored (a name spelt
    ///         otherwise than its path, as "a//b" or "./a", or a folder entry
    ///         holding bytes), or source's archive comment is one that libzip will
    ///         not write (one in a code page, or holding a NUL byte): the new archive
    ///         could not carry it. The archive here is then spoilt, as by a failed
    ///         put.
    bool CopyUnchangedEntriesFrom(const ZipInput& source);

    /// \brief Records the regular file at filePath as the entry entryName, with the
    /// file's modification time.
    /// \return true when the entry is recorded.
    /// \ondisk Nothing until CloseZipFile, which reads the file.
    /// \onfailure false, and the archive spoilt, when there is no archive open, the
    ///         name is empty or ends in "/", an entry of that name is already there,
    ///         or filePath is not a regular file (a link is not followed).
    bool PutFileEntry(const std::wstring& filePath, const std::wstring& entryName);

    /// \brief Records the folder at folderPath as entryName with everything beneath
    /// it at any depth, hidden files and folders included.
    ///
    /// Each item goes under entryName + "/" + its path inside the folder, in ordinal
    /// order of those paths. A folder with nothing beneath it becomes a folder entry
    /// (its name ending in "/"); one that holds anything does not, unless the linked
    /// source holds it as one.
    /// \return true when every item is recorded.
    /// \ondisk Lists the folder now; its files are read by CloseZipFile.
    /// \onfailure false, and the archive spoilt, when folderPath is not a folder, or
    ///         anything beneath it is neither a regular file nor a folder (links are
    ///         never followed, so a link fails the put), or a folder in it cannot be
    ///         listed (its mode leaves out read or search for this user).
    bool PutDirEntry(const std::wstring& folderPath, const std::wstring& entryName);

    /// \brief Writes the archive at the path given to OpenZipFile.
    /// \ondisk Writes the archive and flushes it to disk, in a file created open to
    ///         its owner alone (0600 on Unix, whatever the umask): the caller widens it
    ///         where that is wanted. The file is written at the path itself, so a
    ///         process killed while closing may leave an incomplete file there: write
    ///         under a temporary name and move the file into place once IsComplete
    ///         holds when that matters.
    /// \onfailure IsComplete tells whether it worked; on failure (a spoilt archive, a
    ///         write error) no file is left at the path.
    void CloseZipFile();

    /// \brief Whether the archive was written whole.
    /// \return true once the last CloseZipFile wrote the whole archive and flushed it
    ///         to disk; false before that, after a failed put or a failed write, and
    ///         from the next OpenZipFile on.
    bool IsComplete() const;

private:
    struct Archive;
    std::unique_ptr<Archive> m_archive;
    bool m_complete = false;
};

} // namespace orlabrix

#endif // ORLABRIX_ZIPOUTPUT_H
