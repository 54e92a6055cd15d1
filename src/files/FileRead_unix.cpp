// pread() beyond 2 GiB fails on 32-bit systems without it.
#define _FILE_OFFSET_BITS 64

#include "files/FileRead.h"

#include <cerrno>

#include <unistd.h>

namespace orlabrix::detail {

std::int64_t readAt(qintptr handle, std::uint64_t offset, void* data, std::size_t length)
{
    std::size_t got = 0;
    // pread may give less than asked before the end, so each pass continues after the bytes
    // already got. A length of 0 returns 0 without a read.
    while (got < length) {
        const ssize_t part = ::pread(static_cast<int>(handle), static_cast<char*>(data) + got, length - got,
                                     static_cast<off_t>(offset + got));
        if (part < 0 && errno == EINTR)
            continue;
        // An error after some passes discards their count: the caller gets -1, not a partial
        // result.
        if (part < 0)
            return -1;
        if (part == 0)
            break;
        got += static_cast<std::size_t>(part);
    }
    return static_cast<std::int64_t>(got);
}

} // namespace orlabrix::detail
