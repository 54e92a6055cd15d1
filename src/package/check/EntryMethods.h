#ifndef ORLABRIX_PACKAGE_ENTRYMETHODS_H
#define ORLABRIX_PACKAGE_ENTRYMETHODS_H

#include <QString>

#include <cstdint>

namespace orlabrix::detail {

// Deflate gives at most this many bytes for each compressed byte (258 bytes from a
// match code of under two bits), plus a little for the stream's ends.
constexpr std::uint64_t deflateMostExpansion = 1032;

// The compression method's common name ("deflate", "bzip2", "LZMA"), or "method N"
// for one without a name here.
QString methodName(int method);

// Why an entry of a method or encryption that this build cannot read is not read:
// "compressed with LZMA (method 14), which this build cannot read".
QString unreadableMethod(int method, int encryption);

// The most bytes that method can give from compressedSize bytes; no bound for a
// method this build does not read.
std::uint64_t mostOutput(int method, std::uint64_t compressedSize);

} // namespace orlabrix::detail

#endif // ORLABRIX_PACKAGE_ENTRYMETHODS_H
