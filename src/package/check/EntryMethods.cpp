/*
 * Puts the numbers that zip entries carry for compression and encryption into words, and bounds
 * how much an entry can unpack to. The two tables serve the messages only; mostOutput goes by its
 * own switch, so a name in a table does not mean that the method is read.
 */
#include "package/check/EntryMethods.h"

#include <limits>

namespace orlabrix::detail {

namespace {

struct Named
{
    int number;
    const char* name;
};

// The numbers of the zip format's application note.
constexpr Named methods[] = {
    {0, "stored"},
    {1, "shrink"},
    {2, "reduce"},
    {3, "reduce"},
    {4, "reduce"},
    {5, "reduce"},
    {6, "implode"},
    {8, "deflate"},
    {9, "Deflate64"},
    {10, "PKWARE DCL implode"},
    {12, "bzip2"},
    {14, "LZMA"},
    {16, "IBM z/OS CMPSC"},
    {18, "IBM TERSE"},
    {19, "IBM LZ77 z"},
    {20, "Zstandard (old number)"},
    {93, "Zstandard"},
    {94, "MP3"},
    {95, "XZ"},
    {96, "JPEG"},
    {97, "WavPack"},
    {98, "PPMd"},
    {99, "AES (WinZip)"},
};

// There is no row for 0, which unreadableMethod takes as not encrypted.
constexpr Named encryptions[] = {
    {0x0001, "traditional PKWARE encryption"},
    {0x0101, "WinZip AES-128"},
    {0x0102, "WinZip AES-192"},
    {0x0103, "WinZip AES-256"},
    {0x6601, "DES"},
    {0x6602, "RC2"},
    {0x6603, "3DES-168"},
    {0x6609, "3DES-112"},
    {0x660e, "PKWARE AES-128"},
    {0x660f, "PKWARE AES-192"},
    {0x6610, "PKWARE AES-256"},
    {0x6702, "RC2"},
    {0x6801, "RC4"},
};

// Gives nullptr for a number without a row, so callers must have a wording to fall back on.
const char* nameOf(const Named* table, std::size_t count, int number)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (table[i].number == number)
            return table[i].name;
    }
    return nullptr;
}

// Generous bounds from what the methods reach on endless zeros: bzip2 gives about
// 1.4 million bytes a byte (1 GiB in 785 bytes), deflate 1,032.
constexpr std::uint64_t bzip2MostExpansion = 2000000;
// Added once per stream, not per byte, so that very small streams, whose fixed parts weigh most,
// stay within the bound.
constexpr std::uint64_t streamSlack = 1024;

} // namespace

QString methodName(int method)
{
    if (const char* name = nameOf(methods, std::size(methods), method))
        return QString::fromLatin1(name);
    return QStringLiteral("method %1").arg(method);
}

QString unreadableMethod(int method, int encryption)
{
    // Encryption is told before compression: an entry with both is reported by its encryption
    // alone.
    if (encryption != 0) {
        const char* name = nameOf(encryptions, std::size(encryptions), encryption);
        // A number without a name is shown as at least four hex digits: 5 gives "encryption method
        // 0x0005".
        return QStringLiteral("encrypted with %1, which cannot be read without its password")
            .arg(name ? QString::fromLatin1(name)
                      : QStringLiteral("encryption method 0x%1").arg(encryption, 4, 16, QLatin1Char('0')));
    }
    // Named methods show their number too, since 2 to 5 share one name.
    if (nameOf(methods, std::size(methods), method))
        return QStringLiteral("compressed with %1 (method %2), which this build cannot read")
            .arg(methodName(method))
            .arg(method);
    return QStringLiteral("compressed with method %1, which this build cannot read").arg(method);
}

std::uint64_t mostOutput(int method, std::uint64_t compressedSize)
{
    const auto bound = [&](std::uint64_t ratio) {
        // Divides instead of multiplying, as the product could wrap round to a small, wrong bound.
        // For deflate, 10 bytes give 10 * 1032 + 1024 = 11,344; a size too large for the sum gives
        // the maximum, which means no bound.
        if (compressedSize > (std::numeric_limits<std::uint64_t>::max() - streamSlack) / ratio)
            return std::numeric_limits<std::uint64_t>::max();
        return compressedSize * ratio + streamSlack;
    };
    switch (method) {
    // Stored bytes come out as they went in, so the bound is exact and needs no slack.
    case 0:
        return compressedSize;
    case 8:
        return bound(deflateMostExpansion);
    case 12:
        return bound(bzip2MostExpansion);
    default:
        return std::numeric_limits<std::uint64_t>::max();
    }
}

} // namespace orlabrix::detail
