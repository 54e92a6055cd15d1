/*
 * Finds a zip file's central directory by searching backwards from the end of the file for the end
 * record, and splits that directory into its records. Every path starts with one read of the
 * file's tail, from which the end record, or the Zip64 end record its locator points to, yields an
 * offset and a size that are tested against the end record's position. The directory is then
 * either held whole with an index of record starts, or passed through a sliding window to a
 * visitor; both split it by the same length rule. Two further functions judge only the records at
 * the file's end.
 */
#include "CentralDirectory.h"

#include "ZipRecords.h"

#include <algorithm>

namespace orlabrix::detail {

namespace {

constexpr std::uint16_t unicodePathField = 0x7075;
constexpr std::uint16_t zip64Field = 0x0001;

// The last bytes of the file, as far as libzip looks for an end record in them.
struct Tail
{
    std::vector<unsigned char> bytes;
    std::uint64_t start = 0;
};

// False where the file is shorter than an end record, or the read fails (readFailed).
bool readTail(std::uint64_t fileSize, const ReadExactly& read, Tail& tail, bool& readFailed)
{
    // The locator's length is added so that a locator standing before the earliest end record in
    // reach is still inside the buffer. A shorter file is taken whole, with start 0.
    const std::uint64_t reach = std::min<std::uint64_t>(fileSize, endRecordReach + zip64LocatorLength);
    if (reach < endRecordLength)
        return false;
    tail.bytes.resize(static_cast<std::size_t>(reach));
    tail.start = fileSize - reach;
    readFailed = !read(tail.start, tail.bytes.data(), tail.bytes.size());
    return !readFailed;
}

std::size_t signaturesIn(const Tail& tail)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at + endRecordLength <= tail.bytes.size(); ++at)
        count += hasSignature(tail.bytes.data() + at, endRecordSignature) ? std::size_t{1} : std::size_t{0};
    return count;
}

// Where the central directory lies, as the last end record says.
struct Placement
{
    bool found = false;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t recordAt = 0; // the end record
    bool zip64 = false;         // the figures are the Zip64 end record's
    std::uint64_t zip64At = 0;  // that record
};

// Expects a tail of at least endRecordLength bytes, as readTail ensures. The signature nearest the
// end of the file settles the outcome: if its figures fail a test, no earlier signature is tried.
Placement placementIn(const Tail& tail, const ReadExactly& read, bool& readFailed)
{
    Placement placement;
    // The decrement happens in the test, so the first position looked at is size -
    // endRecordLength, the last one where a whole record fits, and position 0 is still tried
    // before the unsigned counter could wrap.
    for (std::size_t at = tail.bytes.size() - endRecordLength + 1; at-- > 0;) {
        const unsigned char* record = tail.bytes.data() + at;
        if (!hasSignature(record, endRecordSignature))
            continue;
        const std::uint64_t recordAt = tail.start + at;
        placement.recordAt = recordAt;
        // The test on at comes first because the locator is read from the bytes before the record,
        // which must not start ahead of the buffer.
        if (at >= zip64LocatorLength && hasSignature(record - zip64LocatorLength, zip64LocatorSignature)) {
            const std::uint64_t zip64At = littleEndian(record - zip64LocatorLength + 8, 8);
            unsigned char zip64[zip64EndRecordLength];
            // The order matters: recordAt - zip64At is unsigned and would wrap to a huge value if
            // the locator pointed behind the end record.
            if (zip64At > recordAt || recordAt - zip64At < sizeof zip64)
                return placement;
            if (!read(zip64At, zip64, sizeof zip64)) {
                readFailed = true;
                return placement;
            }
            if (!hasSignature(zip64, zip64EndRecordSignature))
                return placement;
            placement.size = littleEndian(zip64 + 40, 8);
            placement.offset = littleEndian(zip64 + 48, 8);
            placement.zip64 = true;
            placement.zip64At = zip64At;
        } else {
            placement.size = littleEndian(record + 12, 4);
            placement.offset = littleEndian(record + 16, 4);
        }
        // Written as a subtraction after the offset test, because offset + size could overflow
        // with 64-bit figures. With the end record at 1000 and offset 900, a size of 100 passes
        // and 101 does not. Callers rely on this to add the two without wrapping and to keep the
        // size below that of the file.
        placement.found = placement.offset <= recordAt && placement.size <= recordAt - placement.offset;
        return placement;
    }
    return placement;
}

Placement placementOf(std::uint64_t fileSize, const ReadExactly& read, bool& readFailed)
{
    Tail tail;
    return readTail(fileSize, read, tail, readFailed) ? placementIn(tail, read, readFailed) : Placement();
}

// Where the directory lies, or why that is not told: Read where it is.
CentralDirectoryWalk placeDirectory(std::uint64_t fileSize, const ReadExactly& read, Placement& placement)
{
    bool readFailed = false;
    placement = placementOf(fileSize, read, readFailed);
    // Asked before found, since a failed read also leaves found false and would otherwise pass for
    // a file without a directory.
    if (readFailed)
        return CentralDirectoryWalk::ReadError;
    return placement.found ? CentralDirectoryWalk::Read : CentralDirectoryWalk::NoDirectory;
}

// Whether libzip takes bytes for UTF-8 where an entry is marked so: every byte outside
// printable ASCII (and tab, line feed, carriage return) must lead a sequence of two to
// four bytes, followed by its continuation bytes.
bool readsAsUtf8(const char* bytes, std::size_t length, bool nulIsSpace)
{
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if ((c > 31 && c < 128) || c == '\r' || c == '\n' || c == '\t' || (c == 0 && nulIsSpace))
            continue;
        // The number of continuation bytes the lead byte calls for: 0xc3 gives 1, 0xe2 gives 2,
        // 0xf0 gives 3. A stray continuation byte such as 0x80 gives 0 and is refused, as are the
        // remaining control characters.
        const std::size_t more = (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : 0;
        // A sequence cut off by the end of the text is refused before its missing bytes are read:
        // 0xe2 at index 3 of 5 bytes needs index 5.
        if (more == 0 || i + more >= length)
            return false;
        for (std::size_t j = 1; j <= more; ++j) {
            if ((static_cast<unsigned char>(bytes[i + j]) & 0xc0) != 0x80)
                return false;
        }
        i += more;
    }
    return true;
}

} // namespace

std::size_t endRecordSignatures(std::uint64_t fileSize, const ReadExactly& read)
{
    Tail tail;
    bool readFailed = false;
    return readTail(fileSize, read, tail, readFailed) ? signaturesIn(tail) : 0;
}

// directoryOffset and entries mean something only when the result is true; entries may already be
// set when a later test fails.
bool endRecordsInPlace(std::uint64_t fileSize, const ReadExactly& read, std::uint64_t& directoryOffset,
                       std::uint64_t& entries)
{
    Tail tail;
    bool readFailed = false;
    if (!readTail(fileSize, read, tail, readFailed) || signaturesIn(tail) != 1)
        return false;
    const Placement placement = placementIn(tail, read, readFailed);
    if (!placement.found || readFailed)
        return false;
    // Turns the file position back into an index into the tail. As there is exactly one signature,
    // this is the record signaturesIn counted.
    const unsigned char* end = tail.bytes.data() + (placement.recordAt - tail.start);
    // Its comment runs to the end of the file; one disk, all the entries on it.
    if (placement.recordAt + endRecordLength + littleEndian(end + 20, 2) != fileSize || littleEndian(end + 4, 4) != 0
        || littleEndian(end + 8, 2) != littleEndian(end + 10, 2))
        return false;
    std::uint64_t directoryEnd = placement.recordAt;
    entries = littleEndian(end + 10, 2);
    if (placement.zip64) {
        // Stays inside the tail, because zip64 is set only where a whole locator was found before
        // the end record.
        const unsigned char* locator = end - zip64LocatorLength;
        unsigned char zip64[zip64EndRecordLength];
        if (littleEndian(locator + 4, 4) != 0 || littleEndian(locator + 16, 4) != 1
            || placement.zip64At + zip64EndRecordLength + zip64LocatorLength != placement.recordAt
            || !read(placement.zip64At, zip64, sizeof zip64) || littleEndian(zip64 + 4, 8) != zip64EndRecordLength - 12
            || littleEndian(zip64 + 16, 8) != 0 || littleEndian(zip64 + 24, 8) != littleEndian(zip64 + 32, 8))
            return false;
        directoryEnd = placement.zip64At;
        entries = littleEndian(zip64 + 32, 8);
    }
    directoryOffset = placement.offset;
    return placement.offset + placement.size == directoryEnd;
}

// offset and size are filled in on failure too, either with zeros or with figures that did not
// pass, so the result must be looked at first.
bool findDirectory(std::uint64_t fileSize, const ReadExactly& read, std::uint64_t& offset, std::uint64_t& size,
                   bool& readFailed)
{
    readFailed = false;
    const Placement placement = placementOf(fileSize, read, readFailed);
    offset = placement.offset;
    size = placement.size;
    return placement.found && !readFailed;
}

namespace {

// The length of the record at record, of which available bytes are at hand (at
// least its fixed part); 0 where it is no record or runs past them.
std::uint64_t recordLength(const char* record, std::uint64_t available)
{
    // The length test guards the signature and the three length fields read below, all of which
    // lie in the fixed part.
    if (available < centralHeaderLength || !hasSignature(record, centralHeaderSignature))
        return 0;
    const std::uint64_t length = centralHeaderLength + littleEndian(record + 28, 2) + littleEndian(record + 30, 2)
                                 + littleEndian(record + 32, 2);
    return length > available ? 0 : length;
}

} // namespace

// Starts from an empty object and returns to one on each failure, so records of an earlier archive
// never remain. A directory of size 0 counts as Read, with no records.
CentralDirectory::Found CentralDirectory::read(std::uint64_t fileSize, const ReadExactly& read)
{
    *this = CentralDirectory();
    Placement placement;
    const CentralDirectoryWalk placed = placeDirectory(fileSize, read, placement);
    if (placed != CentralDirectoryWalk::Read)
        return placed == CentralDirectoryWalk::ReadError ? Found::ReadError : Found::NoDirectory;
    m_offset = placement.offset;
    m_size = placement.size;
    m_bytes.resize(static_cast<std::size_t>(placement.size));
    if (!m_bytes.empty() && !read(m_offset, m_bytes.data(), m_bytes.size())) {
        *this = CentralDirectory();
        return Found::ReadError;
    }
    // Ends exactly at the stated size: recordLength never exceeds what is left, and its 0 is
    // caught before it could stall the loop.
    for (std::uint64_t at = 0; at < m_bytes.size();) {
        const std::uint64_t length = recordLength(&m_bytes[at], m_bytes.size() - at);
        if (length == 0) {
            *this = CentralDirectory();
            return Found::NoDirectory;
        }
        m_starts.push_back(at);
        at += length;
    }
    return Found::Read;
}

// Records are visited before the rest of the directory has been checked, so visit may have run
// many times when the result is ReadError or NoDirectory.
CentralDirectoryWalk walkDirectory(std::uint64_t fileSize, const ReadExactly& read,
                                   const std::function<bool(std::size_t index, const DirectoryRecord& record)>& visit)
{
    Placement placement;
    if (const CentralDirectoryWalk placed = placeDirectory(fileSize, read, placement);
        placed != CentralDirectoryWalk::Read)
        return placed;
    // A window holds the longest record whole.
    constexpr std::size_t window = centralHeaderLength + 3 * 0xffff + 0x10000;
    // A directory smaller than the window gets a buffer of its own size. For larger ones, the
    // 0x10000 bytes beyond the longest record mean that a refill for a cut record comes only after
    // more than 64 KiB of records were used up.
    std::vector<char> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(window, placement.size)));
    std::uint64_t windowAt = 0; // relative to the directory
    std::size_t held = 0;
    std::size_t index = 0;
    for (std::uint64_t at = 0; at < placement.size; ++index) {
        // Gives 0 on the first pass, when nothing is held yet, and again whenever the window cuts
        // a record short; both lead to a refill that starts at this record.
        std::uint64_t length = recordLength(bytes.data() + (at - windowAt), held - (at - windowAt));
        if (length == 0) {
            windowAt = at;
            held = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), placement.size - at));
            if (!read(placement.offset + at, bytes.data(), held))
                return CentralDirectoryWalk::ReadError;
            length = recordLength(bytes.data(), held);
            // The window now starts at the record and holds the longest possible one or all that
            // is left, so a second 0 means the bytes are no valid record.
            if (length == 0)
                return CentralDirectoryWalk::NoDirectory;
        }
        // The record points into the window, which the next refill overwrites, so a visitor must
        // copy whatever it wants to keep.
        if (!visit(index, DirectoryRecord{bytes.data() + (at - windowAt), static_cast<std::size_t>(length)}))
            return CentralDirectoryWalk::Stopped;
        at += length;
    }
    return CentralDirectoryWalk::Read;
}

std::size_t DirectoryRecord::nameLength() const
{
    return littleEndian(bytes + 28, 2);
}

std::size_t DirectoryRecord::extraLength() const
{
    return littleEndian(bytes + 30, 2);
}

const char* DirectoryRecord::name() const
{
    return bytes + centralHeaderLength;
}

const char* DirectoryRecord::extra() const
{
    return name() + nameLength();
}

bool DirectoryRecord::nameAsLibzipReads(std::string& name) const
{
    // Each extra field is a 2-byte id, a 2-byte length and its data. The test on at + 4 keeps the
    // field's head inside the extra bytes, so a remainder under 4 bytes is ignored.
    for (std::size_t at = 0; at + 4 <= extraLength();) {
        if (littleEndian(extra() + at, 2) == unicodePathField)
            return false;
        at += 4 + littleEndian(extra() + at + 2, 2);
    }
    name.assign(this->name(), nameLength());
    std::replace(name.begin(), name.end(), '\0', ' ');
    return true;
}

bool DirectoryRecord::localHeaderOffset(std::uint64_t& offset) const
{
    offset = littleEndian(bytes + 42, 4);
    if (offset != 0xffffffffu)
        return true;
    // The ZIP64 field holds, in this order, those of the sizes and the offset that
    // the fixed part leaves at 0xffffffff.
    for (std::size_t at = 0; at + 4 <= extraLength();) {
        const std::size_t fieldLength = littleEndian(extra() + at + 2, 2);
        if (littleEndian(extra() + at, 2) == zip64Field) {
            // Counts the 8-byte sizes standing before the offset in the field. With both sizes at
            // 0xffffffff skip is 16 and the field must hold at least 24 bytes; with one it is 8,
            // and 16 bytes are enough.
            std::size_t skip = 0;
            for (const int field : {24, 20})
                skip += littleEndian(bytes + field, 4) == 0xffffffffu ? std::size_t{8} : std::size_t{0};
            if (skip + 8 > fieldLength || at + 4 + fieldLength > extraLength())
                return false;
            offset = littleEndian(extra() + at + 4 + skip, 8);
            return true;
        }
        at += 4 + fieldLength;
    }
    return false;
}

// i must be below count(), here and in the other per-record methods; none of them checks it. After
// release() there are no records left to ask for.
bool CentralDirectory::nameAsLibzipReads(std::size_t i, std::string& name) const
{
    return DirectoryRecord{m_bytes.data() + m_starts[i], static_cast<std::size_t>(length(i))}.nameAsLibzipReads(name);
}

bool CentralDirectory::nameHoldsNul(std::size_t i) const
{
    const char* record = m_bytes.data() + m_starts[i];
    const char* name = record + centralHeaderLength;
    return std::find(name, name + littleEndian(record + 28, 2), '\0') != name + littleEndian(record + 28, 2);
}

bool CentralDirectory::misspeltAsUtf8(std::size_t i) const
{
    const char* record = m_bytes.data() + m_starts[i];
    if ((littleEndian(record + 8, 2) & 0x0800) == 0)
        return false;
    const std::size_t nameLength = littleEndian(record + 28, 2);
    const std::size_t extraLength = littleEndian(record + 30, 2);
    const std::size_t commentLength = littleEndian(record + 32, 2);
    const char* name = record + centralHeaderLength;
    // libzip reads a NUL in a name as a space, and one in a comment as it is.
    return !readsAsUtf8(name, nameLength, true) || !readsAsUtf8(name + nameLength + extraLength, commentLength, false);
}

std::string CentralDirectory::storedName(std::size_t i) const
{
    const char* record = m_bytes.data() + m_starts[i];
    return std::string(record + centralHeaderLength, littleEndian(record + 28, 2));
}

void CentralDirectory::release()
{
    // Swapping with an empty temporary frees the storage, which clear() would keep as capacity.
    std::vector<char>().swap(m_bytes);
    std::vector<std::uint64_t>().swap(m_starts);
}

} // namespace orlabrix::detail
