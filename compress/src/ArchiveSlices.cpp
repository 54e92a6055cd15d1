/*
 * Cuts an archive's central directory into runs of whole records and opens a run through libzip as
 * if it were a small archive. sliceDirectory walks the records once to find where each run starts
 * and ends; openSlice then serves the file's own bytes up to the run's end, followed by an end
 * record built in memory. Since nothing before that point moves, the offsets inside the records
 * still hold.
 */
#include "ArchiveSlices.h"

#include "ArchiveFile.h"
#include "CentralDirectory.h"
#include "WindowedReads.h"
#include "ZipRecords.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace orlabrix::detail {

namespace {

constexpr std::uint64_t plainLimit = 0xffffffffu;

void putLittleEndian(char* at, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        at[i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// The slice's own end record, which names its records alone.
std::array<char, endRecordLength> endRecordOf(const ArchiveSlice& slice)
{
    // Zeroed first, so the disk numbers and the comment length, which are not set below, stay 0.
    std::array<char, endRecordLength> record{};
    std::memcpy(record.data(), endRecordSignature, 4);
    putLittleEndian(record.data() + 8, slice.count, 2);
    putLittleEndian(record.data() + 10, slice.count, 2);
    putLittleEndian(record.data() + 12, slice.end - slice.start, 4);
    putLittleEndian(record.data() + 16, slice.start, 4);
    return record;
}

} // namespace

std::vector<ArchiveSlice> sliceDirectory(qintptr handle, std::uint64_t fileSize, std::uint64_t most)
{
    // At least 1, or the inner loop would take no record and the outer one never end; at most
    // 65,535, since the end record counts entries in two bytes.
    most = std::min<std::uint64_t>(std::max<std::uint64_t>(most, 1), 0xffff);
    WindowedReads reads([handle](std::uint64_t offset, void* data,
                                 std::size_t length) { return readAt(handle, offset, data, length); },
                        fileSize);
    const ReadExactly readExactly = [&reads](std::uint64_t offset, void* data, std::size_t length) {
        return reads.read(offset, static_cast<char*>(data), length);
    };
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    bool readFailed = false;
    // Bounding the directory's end also bounds every slice's start and length, so both fit the end
    // record's four-byte fields.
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
            // The name, extra field and comment follow the fixed 46 bytes: a 9-byte name with
            // neither of the others makes a record of 55.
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

zip_t* openSlice(qintptr handle, const ArchiveSlice& slice, std::size_t largestRead)
{
    // The file up to the slice's last record, then its own end record.
    auto reads =
        std::make_shared<WindowedReads>([handle](std::uint64_t offset, void* data,
                                                 std::size_t length) { return readAt(handle, offset, data, length); },
                                        slice.end, largestRead);
    const std::array<char, endRecordLength> endRecord = endRecordOf(slice);
    const std::uint64_t fileEnd = slice.end;
    const auto read = [reads, endRecord, fileEnd](std::uint64_t offset, char* data, std::size_t length) {
        // A read may straddle the seam: with fileEnd at 1000, 32 bytes from 990 take 10 from the
        // file and then the 22 of the end record.
        if (offset < fileEnd) {
            const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(length, fileEnd - offset));
            if (!reads->read(offset, data, piece))
                return false;
            offset += piece;
            data += piece;
            length -= piece;
        }
        if (length > 0)
            std::memcpy(data, endRecord.data() + (offset - fileEnd), length);
        return true;
    };
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = createReadSource(fileEnd + endRecord.size(), read, &error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    // libzip takes over the source only when the open succeeds.
    if (!zip && source)
        zip_source_free(source);
    return zip;
}

} // namespace orlabrix::detail
