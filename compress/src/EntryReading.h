#ifndef ORLABRIX_COMPRESS_ENTRYREADING_H
#define ORLABRIX_COMPRESS_ENTRYREADING_H

#include <zip.h>

#include <cstdint>
#include <functional>

namespace orlabrix::detail {

// How reading one entry's bytes through to its end went.
enum class ReadOutcome : std::uint8_t
{
    Complete,           // every byte read, as many as declared, the CRC as declared
    Damaged,            // the data could not be read (truncated, broken compressed data)
    CrcMismatch,        // read whole, but the bytes do not give the declared CRC
    Unsupported,        // encrypted, or compressed by a method libzip cannot read
    TooLarge,           // declared longer than the limit: nothing was read
    LongerThanDeclared, // gave more than its header declares or than the limit: stopped there
    ShorterThanDeclared,
    Refused,   // the sink refused a piece
    Cancelled, // the calling thread's cancellation flag was raised: stopped there
};

// Takes each piece of the entry's bytes in order, at most 64 KiB at a time; false
// stops the reading.
using EntrySink = std::function<bool(const char* data, zip_uint64_t length)>;

// Reads the entry at index through to its end in memory of a fixed size, whatever
// the entry holds, handing the bytes to sink. More than sizeLimit bytes are never
// read, and none once the calling thread's cancellation flag is raised.
ReadOutcome readEntry(zip_t* archive, zip_uint64_t index, zip_uint64_t sizeLimit, const EntrySink& sink);

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_ENTRYREADING_H
