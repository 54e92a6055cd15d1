/*
 * Reads a range in a loop of ReadFile calls that carry their own offset, until it is full or the
 * file ends.
 */
#include "files/FileRead.h"

#include <windows.h>

namespace orlabrix::detail {

std::int64_t readAt(qintptr handle, std::uint64_t offset, void* data, std::size_t length)
{
    std::size_t got = 0;
    while (got < length) {
        OVERLAPPED at = {};
        const std::uint64_t from = offset + got;
        at.Offset = static_cast<DWORD>(from & 0xffffffffu);
        at.OffsetHigh = static_cast<DWORD>(from >> 32);
        const std::size_t left = length - got;
        // ReadFile takes a 32-bit count, so large reads go in pieces of at most 1 GiB: 3 GiB takes
        // three full passes.
        const DWORD piece = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD read = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(handle), static_cast<char*>(data) + got, piece, &read, &at)) {
            // A read starting at the end may fail with this code; it ends the loop with the count
            // so far.
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            return -1;
        }
        if (read == 0)
            break;
        got += read;
    }
    return static_cast<std::int64_t>(got);
}

} // namespace orlabrix::detail
