#ifndef ORLABRIX_COMPRESS_CENTRALDIRECTORY_H
#define ORLABRIX_COMPRESS_CENTRALDIRECTORY_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orlabrix::detail {

// Fills data with length bytes of the archive's file from offset on; false where the
// file ends before or the read fails.
using ReadExactly = std::function<bool(std::uint64_t offset, void* data, std::size_t length)>;

enum class CentralDirectoryWalk
{
    Read,        // every record found, filling the stated size exactly
    ReadError,   // the file could not be read
    NoDirectory, // no end record, or records that do not fill the directory
    Stopped,     // the visitor asked to stop
};

// Where the central directory that an archive's last end record names lies, as libzip
// reads one (the Zip64 end record's figures wherever its locator stands before the end
// record): false where there is no such record, or it names a directory that does not
// lie before it; readFailed tells a read that failed.
bool findDirectory(std::uint64_t fileSize, const ReadExactly& read, std::uint64_t& offset, std::uint64_t& size,
                   bool& readFailed);

// How many end record signatures the last bytes of the file hold, as far as libzip
// looks for them: where it finds several, it reads the directory of the one whose
// entries end last, which need not be the last. 0 too where the read fails.
std::size_t endRecordSignatures(std::uint64_t fileSize, const ReadExactly& read);

// Whether the records at the file's end lie as libzip's consistency check wants them,
// and more: one end record signature among the last bytes, its comment running to the
// end of the file, one disk, and the central directory right before it (or before a
// Zip64 end record of its own length, right before its locator). directoryOffset is
// where the directory starts, entries the number of entries the record gives.
bool endRecordsInPlace(std::uint64_t fileSize, const ReadExactly& read, std::uint64_t& directoryOffset,
                       std::uint64_t& entries);

// One record of a central directory: its bytes (fixed part, name, extra fields,
// comment) and what is read from them.
struct DirectoryRecord
{
    const char* bytes = nullptr;
    std::size_t length = 0;

    std::size_t nameLength() const;
    std::size_t extraLength() const;
    const char* name() const;
    const char* extra() const;
    // Its name as libzip gives it back (ZIP_FL_ENC_RAW): the stored bytes, a NUL read
    // as a space. False where libzip takes its name from elsewhere (a Unicode path
    // extra field), so that it cannot be told from the bytes.
    bool nameAsLibzipReads(std::string& name) const;
    // Where its local header lies, from its ZIP64 extra field where the fixed part
    // gives 0xffffffff; false where that field is missing.
    bool localHeaderOffset(std::uint64_t& offset) const;
};

// Visits the records of the central directory that the last end record names, as
// CentralDirectory::read finds them, holding one window of the directory at a time.
// visit gives false to stop.
CentralDirectoryWalk walkDirectory(std::uint64_t fileSize, const ReadExactly& read,
                                   const std::function<bool(std::size_t index, const DirectoryRecord& record)>& visit);

// The central directory that an archive's last end record names, as libzip reads one
// (the Zip64 end record's figures wherever its locator stands before the end record),
// held whole, with where each of its records starts. libzip reads the records one
// after the other until the stated size is used up, so that is how they are told
// apart here too: by the three lengths of each record's fixed part.
class CentralDirectory
{
public:
    enum class Found
    {
        Read,        // every record found, filling the stated size exactly
        ReadError,   // the file could not be read
        NoDirectory, // no end record, or records that do not fill the directory
    };

    Found read(std::uint64_t fileSize, const ReadExactly& read);

    std::uint64_t offset() const { return m_offset; }
    std::uint64_t size() const { return m_size; }
    std::size_t count() const { return m_starts.size(); }
    // Record i's bytes, relative to the directory's start.
    std::uint64_t start(std::size_t i) const { return m_starts[i]; }
    std::uint64_t length(std::size_t i) const
    {
        return (i + 1 < m_starts.size() ? m_starts[i + 1] : m_bytes.size()) - m_starts[i];
    }
    const char* bytes() const { return m_bytes.data(); }

    // Record i's name as libzip gives it back (ZIP_FL_ENC_RAW): the stored bytes, a
    // NUL read as a space. False where libzip takes its name from elsewhere (a
    // Unicode path extra field), so that it cannot be told from the bytes.
    bool nameAsLibzipReads(std::size_t i, std::string& name) const;
    // Whether record i's stored name holds a NUL byte.
    bool nameHoldsNul(std::size_t i) const;
    // Whether record i is marked as UTF-8 (general purpose bit 11) while its name or
    // comment is not UTF-8 as libzip judges it, which makes libzip refuse the archive.
    bool misspeltAsUtf8(std::size_t i) const;
    // Record i's name bytes as stored.
    std::string storedName(std::size_t i) const;

    // Gives the memory of the records back; where the directory lies stays known.
    void release();

private:
    std::uint64_t m_offset = 0;
    std::uint64_t m_size = 0;
    std::vector<char> m_bytes;
    std::vector<std::uint64_t> m_starts;
};

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_CENTRALDIRECTORY_H
