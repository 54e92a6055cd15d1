/*
 * Finds the width and byte order of a document's code units from its opening bytes, which
 * DocumentScan does once, then uses them to drop carriage returns from each piece it reads as
 * whole units, not as stray bytes.
 */
#include "package/document/DocumentEncoding.h"

#include "frame/QtPort.h"

namespace orlabrix::detail {

namespace {

bool startsWith(const QByteArray& bytes, const char* prefix, int length)
{
    // The length is explicit because the prefixes hold zero bytes, where a C string would end.
    return bytes.size() >= length && bytes.startsWith(QByteArray::fromRawData(prefix, length));
}

} // namespace

CodeUnits detectCodeUnits(const QByteArray& start)
{
    // UTF-32 first: its little-endian mark begins with UTF-16's.
    if (startsWith(start, "\x00\x00\xfe\xff", 4) || startsWith(start, "\x00\x00\x00\x3c", 4))
        return {4, true};
    if (startsWith(start, "\xff\xfe\x00\x00", 4) || startsWith(start, "\x3c\x00\x00\x00", 4))
        return {4, false};
    if (startsWith(start, "\xfe\xff", 2) || startsWith(start, "\x00\x3c", 2))
        return {2, true};
    if (startsWith(start, "\xff\xfe", 2) || startsWith(start, "\x3c\x00", 2))
        return {2, false};
    return {1, false};
}

char32_t codeUnitAt(const char* bytes, CodeUnits units)
{
    char32_t unit = 0;
    for (int i = 0; i < units.width; ++i) {
        // Takes the most significant byte first: little-endian 0d 00 is read from its end and
        // gives 13.
        const auto byte = static_cast<unsigned char>(bytes[units.bigEndian ? i : units.width - 1 - i]);
        unit = (unit << 8) | byte;
    }
    return unit;
}

void dropCarriageReturns(QByteArray& bytes, CodeUnits units)
{
    const QtSize whole = bytes.size() - bytes.size() % units.width;
    char* data = bytes.data();
    // Compacts in place: kept never passes at, so no unit is overwritten before it is read.
    QtSize kept = 0;
    for (QtSize at = 0; at < whole; at += units.width) {
        if (codeUnitAt(data + at, units) == U'\r')
            continue;
        for (int i = 0; i < units.width; ++i)
            data[kept++] = data[at + i];
    }
    for (QtSize at = whole; at < bytes.size(); ++at)
        data[kept++] = data[at];
    bytes.truncate(kept);
}

} // namespace orlabrix::detail
