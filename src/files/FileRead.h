#ifndef ORLABRIX_FILES_FILEREAD_H
#define ORLABRIX_FILES_FILEREAD_H

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace orlabrix::detail {

// Reads up to length bytes of the file open as handle (a file descriptor, on Windows
// a HANDLE) at offset, whatever the file's own position, and from several threads at
// once: the count read, fewer only at the file's end, or -1 on an error.
//
// Built into both libraries, the archive component's and the package operations'.
std::int64_t readAt(qintptr handle, std::uint64_t offset, void* data, std::size_t length);

} // namespace orlabrix::detail

#endif // ORLABRIX_FILES_FILEREAD_H
