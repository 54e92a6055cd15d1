#include "WindowedReads.h"

#include <algorithm>
#include <cstring>

namespace orlabrix::detail {

namespace {

constexpr std::size_t firstRead = 4096;

} // namespace

bool WindowedReads::read(std::uint64_t offset, char* data, std::size_t length)
{
    if (offset > m_size || length > m_size - offset)
        return false;
    while (length > 0) {
        if (offset >= m_windowStart && offset < m_windowStart + m_windowLength) {
            const auto within = static_cast<std::size_t>(offset - m_windowStart);
            const std::size_t piece = std::min(length, m_windowLength - within);
            std::memcpy(data, m_window.data() + within, piece);
            data += piece;
            offset += piece;
            length -= piece;
            continue;
        }
        // A read a little past the last one follows it too: libzip walking the local
        // headers in turn skips each entry's data, and the gap costs less than a call.
        const bool following = offset >= m_readEnd && offset - m_readEnd < std::max(firstRead, m_nextRead);
        m_nextRead = following ? std::min(m_largest, std::max(firstRead, 2 * m_nextRead)) : firstRead;
        if (length >= m_nextRead) {
            // Straight into the caller's memory.
            if (m_read(offset, data, length) != static_cast<std::int64_t>(length))
                return false;
            m_readEnd = offset + length;
            return true;
        }
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(m_nextRead, m_size - offset));
        // As large as the reads have grown: a small archive costs a page.
        if (m_window.size() < wanted)
            m_window.resize(wanted);
        const std::int64_t got = m_read(offset, m_window.data(), wanted);
        if (got <= 0) {
            m_windowLength = 0;
            return false;
        }
        m_windowStart = offset;
        m_windowLength = static_cast<std::size_t>(got);
        m_readEnd = offset + m_windowLength;
    }
    return true;
}

} // namespace orlabrix::detail
