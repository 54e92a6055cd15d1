#ifndef ORLABRIX_COMPRESS_WINDOWEDREADS_H
#define ORLABRIX_COMPRESS_WINDOWEDREADS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace orlabrix::detail {

// Reads of a file at given offsets through a window of what was read last, so that
// libzip's many small reads (a header, then its name; data in pieces of 8 KiB) and
// its seeks cost no call of the system each. A read that lands away from the last
// one takes a page; reads that follow each other, or skip less than the last read
// took, take twice as much each time, up to a megabyte, so that headers read in
// another order than they lie cost a page each, and large entries few calls.
class WindowedReads
{
public:
    // Up to length bytes at offset into data: the count, fewer only at the file's
    // end, or -1 on a read error.
    using ReadAt = std::function<std::int64_t(std::uint64_t offset, void* data, std::size_t length)>;

    // Reads grow up to largest bytes: less where many readers are open at once.
    WindowedReads(ReadAt read, std::uint64_t size, std::size_t largest = 1024 * 1024)
        : m_read(std::move(read)), m_size(size), m_largest(largest)
    {}

    std::uint64_t size() const { return m_size; }
    // Fills data with length bytes from offset; false where the file ends before or a
    // read fails.
    bool read(std::uint64_t offset, char* data, std::size_t length);

private:
    ReadAt m_read;
    std::uint64_t m_size;
    std::size_t m_largest;
    std::vector<char> m_window;
    std::uint64_t m_windowStart = 0;
    std::size_t m_windowLength = 0;
    std::size_t m_nextRead = 0;
    std::uint64_t m_readEnd = ~std::uint64_t(0); // where the last read of the file ended
};

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_WINDOWEDREADS_H
