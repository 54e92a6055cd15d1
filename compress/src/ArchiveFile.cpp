/*
 * Gives libzip its archives through sources that read by offset from a handle opened here, so that
 * libzip never opens the path itself. openArchive takes the file's identity from the open handle,
 * wraps the handle in a source and opens the archive on it; each read then passes from readSource
 * through the ReadBytes function to WindowedReads and readAt. The source owns the handle, so the
 * number kept in ArchiveFile is good only while the archive is open.
 */
#include "ArchiveFile.h"

#include "WindowedReads.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <utility>

namespace orlabrix::detail {

namespace {

struct ReadSource
{
    ReadBytes read;
    std::uint64_t size;
    std::uint64_t position = 0;
    zip_error_t error;

    ReadSource(ReadBytes bytes, std::uint64_t length) : read(std::move(bytes)), size(length) { zip_error_init(&error); }
    ~ReadSource() { zip_error_fini(&error); }
    // A copy would release the same zip_error_t twice.
    ReadSource(const ReadSource&) = delete;
    ReadSource& operator=(const ReadSource&) = delete;
};

zip_int64_t readSource(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<ReadSource*>(userdata);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source->position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // With size 100 and position 90, a request for 64 bytes gives 10, and the next one 0,
        // which libzip takes as the end. The comparison comes first because the unsigned
        // subtraction would wrap.
        const std::uint64_t wanted =
            source->position < source->size ? std::min<std::uint64_t>(length, source->size - source->position) : 0;
        if (wanted > 0 && !source->read(source->position, static_cast<char*>(data), static_cast<std::size_t>(wanted))) {
            zip_error_set(&source->error, ZIP_ER_READ, EIO);
            return -1;
        }
        source->position += wanted;
        return static_cast<zip_int64_t>(wanted);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source->error);
        if (!stat)
            return -1;
        zip_stat_init(stat);
        stat->size = source->size;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        // libzip's last command to a source: this also destroys the read function and whatever it
        // holds, such as the file's handle.
        delete source;
        return 0;
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t to =
            zip_source_seek_compute_offset(source->position, source->size, data, length, &source->error);
        if (to < 0)
            return -1;
        source->position = static_cast<std::uint64_t>(to);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(source->position);
    case ZIP_SOURCE_ACCEPT_EMPTY:
        return 0; // an empty file is no archive
    case ZIP_SOURCE_SUPPORTS:
        // A bitmap made from the list that -1 ends, added to the commands of a seekable source.
        return ZIP_SOURCE_SUPPORTS_SEEKABLE | zip_source_make_command_bitmap(ZIP_SOURCE_ACCEPT_EMPTY, -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Closes the handle with the last copy of the reads that use it.
struct ClosingHandle
{
    explicit ClosingHandle(qintptr file) : handle(file) {}
    ~ClosingHandle() { closeFile(handle); }
    ClosingHandle(const ClosingHandle&) = delete;
    ClosingHandle& operator=(const ClosingHandle&) = delete;

    qintptr handle;
};

} // namespace

zip_source_t* createReadSource(std::uint64_t size, ReadBytes read, zip_error_t* error)
{
    auto* source = new (std::nothrow) ReadSource(std::move(read), size);
    if (!source) {
        zip_error_set(error, ZIP_ER_MEMORY, 0);
        return nullptr;
    }
    zip_source_t* made = zip_source_function_create(&readSource, source, error);
    // Without a libzip source no ZIP_SOURCE_FREE will come, so the state is deleted here.
    if (!made)
        delete source;
    return made;
}

zip_source_t* createFileSource(qintptr handle, std::uint64_t size, zip_error_t* error)
{
    // Shared, because a std::function may be copied: its copies use one handle and one set of
    // windows. The reading lambda holds closing only to keep the handle open.
    auto closing = std::make_shared<ClosingHandle>(handle);
    auto reads =
        std::make_shared<WindowedReads>([handle](std::uint64_t offset, void* data,
                                                 std::size_t length) { return readAt(handle, offset, data, length); },
                                        size);
    return createReadSource(
        size,
        [closing, reads](std::uint64_t offset, char* data, std::size_t length) {
            return reads->read(offset, data, length);
        },
        error);
}

zip_t* openArchive(const QString& path, ArchiveFile& file)
{
    file = ArchiveFile{path, FileIdentity(), -1};
    const qintptr handle = openForReading(path);
    if (handle == -1)
        return nullptr;
    // Asked of the handle, not the path, which may lead to another file by now.
    const std::optional<FileIdentity> identity = fileIdentityOfHandle(handle);
    if (!identity) {
        closeFile(handle);
        return nullptr;
    }
    zip_error_t error;
    zip_error_init(&error);
    // From here the source owns the handle and closes it when it is freed.
    zip_source_t* source = createFileSource(handle, static_cast<std::uint64_t>(identity->size), &error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip) {
        // zip_open_from_source takes the source over only when it succeeds. Freeing it closes the
        // handle; where no source was made, createFileSource has closed it already.
        if (source)
            zip_source_free(source);
        return nullptr;
    }
    file.identity = *identity;
    file.handle = handle;
    return zip;
}

zip_t* reopenArchive(const ArchiveFile& file, ArchiveFile& again)
{
    zip_t* zip = openArchive(file.path, again);
    if (zip && again.identity != file.identity) {
        zip_discard(zip);
        return nullptr;
    }
    return zip;
}

bool isUnchanged(const ArchiveFile& file)
{
    // Looks at the open file, so another file put at the path goes unnoticed here; reopenArchive
    // finds that. No handle, or no identity to be had, counts as changed.
    const std::optional<FileIdentity> now = file.handle != -1 ? fileIdentityOfHandle(file.handle) : std::nullopt;
    return now && *now == file.identity;
}

} // namespace orlabrix::detail
