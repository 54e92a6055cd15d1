#ifndef ORLABRIX_COMPRESS_UPDATESOURCE_H
#define ORLABRIX_COMPRESS_UPDATESOURCE_H

#include <orlabrix/ZipUpdate.h>

#include "CentralDirectory.h"
#include "WindowedReads.h"

#include <zip.h>

#include <cstdint>
#include <vector>

namespace orlabrix::detail {

// The archive as libzip opens it for an update: read through the caller's
// FileAccess, with the records of its central directory in the order the new version
// is to have (libzip writes the entries in the order it read their records), and
// the new version written through the same FileAccess.
class UpdateSource
{
public:
    enum class Fault
    {
        None,
        Read,
        Write,
        Memory
    };

    UpdateSource(ZipUpdate::FileAccess& files, std::uint64_t size);
    ~UpdateSource();
    UpdateSource(const UpdateSource&) = delete;
    UpdateSource& operator=(const UpdateSource&) = delete;

    // Shows the directory's record order[k] as its k-th; directory must outlive the
    // reading of it (until forgetDirectory).
    void reorder(const CentralDirectory& directory, const std::vector<std::uint64_t>& order);
    // Once libzip has read the directory: a later read of it fails.
    void forgetDirectory();

    // A libzip source over this object, which must outlive it.
    zip_source_t* create(zip_error_t* error);

    // The first fault of the caller's files or of memory met, if any.
    Fault fault() const { return m_fault; }

private:
    static zip_int64_t call(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command);
    zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command);

    zip_int64_t read(char* data, zip_uint64_t length);
    bool readDirectory(std::uint64_t offset, char* data, std::size_t length);
    zip_int64_t write(const char* data, zip_uint64_t length);
    bool flushWrites();
    zip_int64_t fail(Fault fault, int code);

    ZipUpdate::FileAccess& m_files;
    const std::uint64_t m_size;
    std::uint64_t m_position = 0;
    zip_error_t m_error;
    Fault m_fault = Fault::None;

    WindowedReads m_reads;

    // The directory as shown: where each shown record starts, relative to the
    // directory's start, and which record it is.
    const CentralDirectory* m_directory = nullptr;
    std::uint64_t m_directoryOffset = 0;
    std::uint64_t m_directorySize = 0;
    std::vector<std::uint64_t> m_shownStarts;
    const std::vector<std::uint64_t>* m_order = nullptr;
    bool m_directoryForgotten = false;

    // Writes wait here until a piece is full, libzip seeks, or the file is done.
    std::vector<char> m_pending;
    std::uint64_t m_pendingAt = 0;
    std::uint64_t m_writePosition = 0;
    std::uint64_t m_written = 0; // the new version's length so far
    bool m_writing = false;
};

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_UPDATESOURCE_H
