// Feeds a text and a codec name to UrlEncoder::Encode. The first byte picks a codec
// from a list of names, or says how many of the following bytes make a name of its
// own; the rest is the text as UTF-16 code units (lone surrogates included). Besides
// crashes and sanitizer reports, a finding is: an unknown codec or an empty text not
// given back as it was, anything but unreserved characters and "%XY" in the result,
// or bytes other than the Unicode encodings' own (checked without the codec).
#include "FuzzSupport.h"

#include <orlabrix/UrlEncoder.h>

#include <QTextCodec>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

using namespace orlabrix;

namespace {

const std::array<const char*, 16> codecNames = {"UTF-8",  "UTF-16",       "UTF-16LE",  "UTF-16BE",
                                                "UTF-32", "UTF-32LE",     "UTF-32BE",  "ISO-8859-1",
                                                "GBK",    "GB18030",      "Shift_JIS", "EUC-JP",
                                                "Big5",   "windows-1252", "KOI8-R",    "utf8"};

bool unreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
           || c == '_' || c == '~';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1; // lower case is not what the encoder writes
}

QByteArray percentDecoded(const QString& encoded)
{
    for (const QChar c : encoded)
        fuzz::require(c.unicode() < 0x80, "the result is ASCII");
    const QByteArray ascii = encoded.toLatin1();
    QByteArray bytes;
    for (int i = 0; i < ascii.size(); ++i) {
        const char c = ascii[i];
        if (c == '%') {
            fuzz::require(i + 2 < ascii.size(), "a % has two digits");
            const int high = hexValue(ascii[i + 1]);
            const int low = hexValue(ascii[i + 2]);
            fuzz::require(high >= 0 && low >= 0, "a % has two upper-case hexadecimal digits");
            const char byte = static_cast<char>(high * 16 + low);
            fuzz::require(!unreserved(byte), "an unreserved character is not encoded");
            bytes.append(byte);
            i += 2;
        } else {
            fuzz::require(unreserved(c), "only unreserved characters stand as they are");
            bytes.append(c);
        }
    }
    return bytes;
}

// The code units of width bytes after a mark, read in the order the mark gives.
QVector<quint32> units(const QByteArray& bytes, int width)
{
    fuzz::require(bytes.size() >= width && bytes.size() % width == 0, "whole code units after a mark");
    const auto unitAt = [&](int at, bool big) {
        quint32 value = 0;
        for (int k = 0; k < width; ++k) {
            const auto byte = static_cast<quint32>(static_cast<unsigned char>(bytes[at + (big ? k : width - 1 - k)]));
            value = (value << 8) | byte;
        }
        return value;
    };
    const bool big = unitAt(0, true) == 0xFEFF;
    fuzz::require(big || unitAt(0, false) == 0xFEFF, "the Unicode encodings begin with a byte order mark");
    QVector<quint32> result;
    for (int at = width; at < bytes.size(); at += width)
        result.append(unitAt(at, big));
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::size_t at = 1;
    QString codecName;
    if (data[0] < codecNames.size()) {
        codecName = QLatin1String(codecNames[data[0]]);
    } else {
        const std::size_t length = std::min<std::size_t>(data[0] - codecNames.size(), size - 1);
        codecName = QString::fromLatin1(reinterpret_cast<const char*>(data + 1), static_cast<int>(length));
        at += length;
    }
    QString text;
    for (; at + 1 < size; at += 2)
        text.append(QChar(static_cast<char16_t>(data[at] | data[at + 1] << 8)));

    const QString encoded = UrlEncoder::Encode(text, codecName);
    QTextCodec* const codec = QTextCodec::codecForName(codecName.toUtf8());
    if (!codec || text.isEmpty()) {
        fuzz::require(encoded == text, "an unknown codec or an empty text gives the text back");
        return 0;
    }
    const QByteArray bytes = percentDecoded(encoded);
    if (!text.isValidUtf16())
        return 0;
    switch (codec->mibEnum()) {
    case 106: // UTF-8
        fuzz::require(bytes == text.toUtf8(), "UTF-8 bytes are the text's");
        break;
    case 1013:
    case 1014:
    case 1015: { // UTF-16BE, LE, UTF-16
        QVector<quint32> expected;
        for (const QChar c : text)
            expected.append(c.unicode());
        fuzz::require(units(bytes, 2) == expected, "UTF-16 units are the text's");
        break;
    }
    case 1017:
    case 1018:
    case 1019: { // UTF-32, BE, LE
        QVector<quint32> expected;
        for (const uint c : text.toUcs4())
            expected.append(c);
        fuzz::require(units(bytes, 4) == expected, "UTF-32 units are the text's");
        break;
    }
    default:
        break;
    }
    return 0;
}
