#ifndef ORLABRIX_COMPRESS_ZIPRECORDS_H
#define ORLABRIX_COMPRESS_ZIPRECORDS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orlabrix::detail {

// The few fixed facts of the zip format that this component reads itself, where
// libzip does not say: the records' signatures and lengths.
constexpr char localHeaderSignature[4] = {'P', 'K', 3, 4};
constexpr char centralHeaderSignature[4] = {'P', 'K', 1, 2};
constexpr char endRecordSignature[4] = {'P', 'K', 5, 6};
constexpr char zip64EndRecordSignature[4] = {'P', 'K', 6, 6};
constexpr char zip64LocatorSignature[4] = {'P', 'K', 6, 7};
constexpr char dataDescriptorSignature[4] = {'P', 'K', 7, 8};

constexpr std::size_t localHeaderLength = 30;
constexpr std::size_t centralHeaderLength = 46;
constexpr std::size_t endRecordLength = 22;
constexpr std::size_t zip64EndRecordLength = 56;
constexpr std::size_t zip64LocatorLength = 20;
// The end record and the longest archive comment behind it.
constexpr std::size_t endRecordReach = endRecordLength + 0xffff;

inline bool hasSignature(const void* bytes, const char (&signature)[4])
{
    return std::memcmp(bytes, signature, 4) == 0;
}

// The little-endian number of width bytes at bytes.
inline std::uint64_t littleEndian(const void* bytes, int width)
{
    const auto* at = static_cast<const unsigned char*>(bytes);
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_ZIPRECORDS_H
