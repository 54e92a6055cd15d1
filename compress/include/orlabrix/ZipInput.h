#ifndef ORLABRIX_ZIPINPUT_H
#define ORLABRIX_ZIPINPUT_H

#include <orlabrix/orlabrixcompress_export.h>

#include <memory>
#include <string>

namespace orlabrix {

// Reads one zip archive. Entry names are full names from the archive root with "/"
// between folders, decoded as the zip format says: UTF-8 where the archive marks a
// name as UTF-8, code page 437 otherwise (every byte one character, so the stored
// bytes can be recovered from the name).
//
// Extraction never writes outside the folder it is given: an entry whose name is
// absolute, starts with a drive letter or climbs out through a ".." component (with
// "/" or "\" between components) is refused, as is an entry stored as a symbolic
// link, and nothing is written through a link that already stands in the folder.
// A file is written under a temporary name and gets its own name only once all its
// bytes have been read and checked, so a failed extraction leaves no partial file.
//
// Use: OpenZipFile, then GoToEntry and TakeCurrentEntry, or TakeAll, then
// CloseZipFile. The destructor closes an archive that is still open.
class ORLABRIXCOMPRESS_EXPORT ZipInput
{
public:
    ZipInput();
    ~ZipInput();
    ZipInput(const ZipInput&) = delete;
    ZipInput& operator=(const ZipInput&) = delete;

    // Opens the archive at zipPath for reading, closing any archive open before.
    bool OpenZipFile(const std::wstring& zipPath);

    // Makes the entry named entryName current; true exactly when it exists. The
    // name must match in full, letter case included unless ignoreCase is true.
    // The first of several entries of one name wins.
    bool GoToEntry(const std::wstring& entryName, bool ignoreCase);

    // Writes the current entry to folder + "/" + its name, creating the folders on
    // the way; folder must exist. A non-empty fileName replaces the entry's name as
    // the path below folder (checked the same way). An entry whose name ends in "/"
    // is a folder and is created as one.
    bool TakeCurrentEntry(const std::wstring& folder, const std::wstring& fileName);

    // Writes every entry below folder (an existing, empty folder), checked as
    // TakeCurrentEntry checks them, as a scratch copy: each file is created anew,
    // never replacing anything (so two file entries of one name fail the call),
    // takes its entry's modification time and is not flushed to disk. Every name is
    // checked before anything is written: one refused name makes the whole call fail
    // with nothing written. After a failure part way the entries written before it
    // stay; the caller removes the folder. A ZipOutput can copy the entries of the
    // files still as written (ZipOutput::CopyUnchangedEntriesFrom). A large archive
    // is extracted by several threads, each reading the very file that OpenZipFile
    // opened (the call fails if another file took its path or it changed); all of
    // them have ended when the call returns.
    bool TakeAll(const std::wstring& folder);

    void CloseZipFile();

private:
    friend class ZipOutput; // copies unchanged entries out of an archive that TakeAll extracted

    struct Archive;
    std::unique_ptr<Archive> m_archive;
};

} // namespace orlabrix

#endif // ORLABRIX_ZIPINPUT_H
