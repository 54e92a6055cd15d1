#include "ArchiveFile.h"

#include <new>

namespace orlabrix::detail {

namespace {

// libzip reads in pieces of a few kilobytes and seeks before each; a larger buffer
// saves most of the system calls when whole entries are read or copied, and a seek
// into what it holds costs none. The C library takes the size only with a buffer
// given, so the buffer is ours.
constexpr std::size_t readBuffer = 256 * 1024;

} // namespace

std::shared_ptr<char> useReadBuffer(FILE* handle)
{
    std::shared_ptr<char> buffer(new (std::nothrow) char[readBuffer], std::default_delete<char[]>());
    if (buffer)
        std::setvbuf(handle, buffer.get(), _IOFBF, readBuffer);
    return buffer;
}

zip_t* openArchive(const QString& path, ArchiveFile& file)
{
    file = ArchiveFile{path, FileIdentity(), nullptr, nullptr};
    FILE* handle = openForReading(path);
    if (!handle)
        return nullptr;
    std::shared_ptr<char> buffer = useReadBuffer(handle);
    const std::optional<FileIdentity> identity = fileIdentity(handle);
    zip_error_t error;
    zip_error_init(&error);
    // From here the source owns the handle and closes it when it is freed.
    zip_source_t* source = zip_source_filep_create(handle, 0, -1, &error);
    if (!source) {
        std::fclose(handle);
        zip_error_fini(&error);
        return nullptr;
    }
    zip_t* zip = identity ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip) {
        zip_source_free(source);
        return nullptr;
    }
    file.identity = *identity;
    file.handle = handle;
    file.buffer = std::move(buffer);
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
    const std::optional<FileIdentity> now = file.handle ? fileIdentity(file.handle) : std::nullopt;
    return now && *now == file.identity;
}

} // namespace orlabrix::detail
