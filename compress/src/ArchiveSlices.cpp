#include "ArchiveSlices.h"

#include "ArchiveFile.h"
#include "CentralDirectory.h"
#include "WindowedReads.h"
#include "ZipRecords.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>

namespace orlabrix::detail {

namespace {

constexpr std::uint64_t plainLimit = 0xffffffffu;

void putLittleEndian(char* at, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        at[i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// The file up to the slice's last record, then its own end record.
struct SliceSource
{
    WindowedReads reads;
    std::uint64_t fileEnd;
    std::array<char, endRecordLength> endRecord{};
    std::uint64_t position = 0;
    zip_error_t error;

    SliceSource(qintptr handle, const ArchiveSlice& slice)
        : reads([handle](std::uint64_t offset, void* data, std::size_t length) {
              return readAt(handle, offset, data, length);
          }, slice.end),
          fileEnd(slice.end)
    {
        zip_error_init(&error);
        char* record = endRecord.data();
        std::memcpy(record, endRecordSignature, 4);
        putLittleEndian(record + 8, slice.count, 2);
        putLittleEndian(record + 10, slice.count, 2);
        putLittleEndian(record + 12, slice.end - slice.start, 4);
        putLittleEndian(record + 16, slice.start, 4);
    }
    ~SliceSource() { zip_error_fini(&error); }
    SliceSource(const SliceSource&) = delete;
    SliceSource& operator=(const SliceSource&) = delete;

    std::uint64_t size() const { return fileEnd + endRecord.size(); }

    bool read(std::uint64_t offset, char* data, std::size_t length)
    {
        if (offset < fileEnd) {
            const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(length, fileEnd - offset));
            if (!reads.read(offset, data, piece))
                return false;
            offset += piece;
            data += piece;
            length -= piece;
        }
        if (length > 0)
            std::memcpy(data, endRecord.data() + (offset - fileEnd), length);
        return true;
    }
};

zip_int64_t readSlice(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<SliceSource*>(userdata);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source->position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const std::uint64_t size = source->size();
        const std::uint64_t wanted = source->position < size ? std::min<std::uint64_t>(length, size - source->position) : 0;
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
        stat->size = source->size();
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        delete source;
        return 0;
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t to = zip_source_seek_compute_offset(source->position, source->size(), data, length,
                                                               &source->error);
        if (to < 0)
            return -1;
        source->position = static_cast<std::uint64_t>(to);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(source->position);
    case ZIP_SOURCE_ACCEPT_EMPTY:
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_SEEKABLE | zip_source_make_command_bitmap(ZIP_SOURCE_ACCEPT_EMPTY, -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

std::vector<ArchiveSlice> sliceDirectory(qintptr handle, std::uint64_t fileSize, std::uint64_t most)
{
    most = std::min<std::uint64_t>(std::max<std::uint64_t>(most, 1), 0xffff);
    WindowedReads reads([handle](std::uint64_t offset, void* data, std::size_t length) {
        return readAt(handle, offset, data, length);
    }, fileSize);
    const ReadExactly readExactly = [&reads](std::uint64_t offset, void* data, std::size_t length) {
        return reads.read(offset, static_cast<char*>(data), length);
    };
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    bool readFailed = false;
    if (!findDirectory(fileSize, readExactly, offset, size, readFailed) || offset + size > plainLimit)
        return {};
    std::vector<ArchiveSlice> slices;
    std::uint64_t index = 0;
    std::uint64_t at = offset;
    const std::uint64_t end = offset + size;
    while (at < end) {
        ArchiveSlice slice{index, 0, at, at};
        while (at < end && slice.count < most) {
            char record[centralHeaderLength];
            if (end - at < sizeof record || !reads.read(at, record, sizeof record)
                || !hasSignature(record, centralHeaderSignature))
                return {};
            const std::uint64_t length = centralHeaderLength + littleEndian(record + 28, 2)
                                         + littleEndian(record + 30, 2) + littleEndian(record + 32, 2);
            if (length > end - at)
                return {};
            at += length;
            ++slice.count;
        }
        slice.end = at;
        index += slice.count;
        slices.push_back(slice);
    }
    return slices;
}

zip_t* openSlice(qintptr handle, const ArchiveSlice& slice)
{
    SliceSource* file = new (std::nothrow) SliceSource(handle, slice);
    if (!file)
        return nullptr;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(&readSlice, file, &error);
    if (!source) {
        delete file;
        zip_error_fini(&error);
        return nullptr;
    }
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!zip)
        zip_source_free(source);
    return zip;
}

} // namespace orlabrix::detail
