#ifndef ORLABRIX_COMPRESS_INPUTARCHIVE_H
#define ORLABRIX_COMPRESS_INPUTARCHIVE_H

#include <orlabrix/ZipInput.h>

#include "ArchiveFile.h"
#include "ArchiveLayout.h"
#include "files/FileIdentity.h"

#include <zip.h>

#include <cstdint>
#include <vector>

namespace orlabrix {

namespace detail {

// A file that TakeAll wrote: the entry it came from and the file as it was left.
struct ExtractedFile
{
    zip_uint64_t index = 0;
    FileIdentity identity;
};

// Every file that TakeAll wrote, by device and file number, so that a writer can
// tell a file that is still exactly as extracted from everything else. A sorted
// array: a million files cost a third of what a tree of them would.
class ExtractionRecord
{
public:
    void clear() { m_files = {}; }
    void assign(std::vector<ExtractedFile> files);
    // The file recorded with that number, if any.
    const ExtractedFile* find(quint64 device, quint64 file) const;

private:
    std::vector<ExtractedFile> m_files;
};

// A number no archive opened before in this process had.
std::uint64_t nextArchiveSerial();

} // namespace detail

// An open archive of ZipInput; ZipOutput reads the entries of one it is linked to.
struct ZipInput::Archive
{
    zip_t* zip = nullptr;
    // Tells this archive from one closed before it, which the allocator may have put
    // at the same address: a new archive linked to that one must not take this one.
    const std::uint64_t serial = detail::nextArchiveSerial();
    zip_int64_t current = -1;
    detail::ArchiveFile file;
    // What zip reads through where it was opened as it was laid out.
    detail::RecorderHandle reading;
    detail::ExtractionRecord extracted;
    // TakeAll passed over a later entry of a path it took, or took one that a new
    // archive could not give back as stored (a name spelt otherwise than its path, a
    // folder entry holding bytes).
    bool shadowedEntries = false;

    explicit Archive(zip_t* opened) : zip(opened) {}
    ~Archive() { zip_discard(zip); }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    zip_uint64_t entryCount() const
    {
        const zip_int64_t count = zip_get_num_entries(zip, 0);
        return count < 0 ? 0 : static_cast<zip_uint64_t>(count);
    }
};

} // namespace orlabrix

#endif // ORLABRIX_COMPRESS_INPUTARCHIVE_H
