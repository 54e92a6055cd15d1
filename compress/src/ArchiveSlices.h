#ifndef ORLABRIX_COMPRESS_ARCHIVESLICES_H
#define ORLABRIX_COMPRESS_ARCHIVESLICES_H

#include <zip.h>

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orlabrix::detail {

// A run of consecutive records of an archive's central directory, which libzip can
// open as an archive of its own: the file up to the run's end, then an end record
// that names the run alone. Several threads then read the entries through handles of
// their own while holding the directory once between them, where a handle of the
// whole archive holds all of it.
struct ArchiveSlice
{
    std::uint64_t first = 0; // the index of its first entry in the whole archive
    std::uint64_t count = 0;
    std::uint64_t start = 0; // where its first record lies in the file
    std::uint64_t end = 0;   // past its last record
};

// The central directory of the archive open as handle, of fileSize bytes, in slices of
// at most most records (at most 65,535); empty where it cannot be sliced: no end record
// found, records that do not fill the directory, or a directory past what an end
// record without Zip64 holds.
std::vector<ArchiveSlice> sliceDirectory(qintptr handle, std::uint64_t fileSize, std::uint64_t most);

// The slice opened as an archive of its own (ZIP_RDONLY), reading through handle,
// which stays open, at most largestRead bytes at a time; null where libzip refuses it.
zip_t* openSlice(qintptr handle, const ArchiveSlice& slice, std::size_t largestRead = 1024 * 1024);

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_ARCHIVESLICES_H
