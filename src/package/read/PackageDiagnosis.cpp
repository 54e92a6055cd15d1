/*
 * Tells why a package was refused, from its raw bytes alone. endRecordOf finds the end record, and
 * refusedArchive tests its statements against what lies at the stated offsets, going from the most
 * specific shape to plain damage. unreadableArchive turns that shape into an update failure. Bytes
 * come through a ByteReader, which may return fewer than asked, so sizes and signatures are tested
 * before fields are decoded.
 */
#include "package/read/PackageDiagnosis.h"

#include "package/update/FileReplacement.h"

#include <orlabrix/ZipInput.h>

#include <algorithm>

namespace orlabrix::detail {

namespace {

const QByteArray localHeaderSignature("PK\x03\x04", 4);
const QByteArray centralHeaderSignature("PK\x01\x02", 4);
const QByteArray endRecordSignature("PK\x05\x06", 4);
const QByteArray zip64EndRecordSignature("PK\x06\x06", 4);
const QByteArray zip64LocatorSignature("PK\x06\x07", 4);
constexpr int zip64LocatorLength = 20;
// The end record (22 bytes) and the longest archive comment.
constexpr int endRecordLength = 22;
constexpr qint64 centralHeaderLength = 46;
constexpr int endRecordReach = endRecordLength + 65535;

// The caller must make sure that width bytes exist from at on. The highest byte is taken first: 34
// 12 gives 0x12, then 0x1234.
quint64 littleEndian(const QByteArray& bytes, qint64 at, int width)
{
    quint64 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(static_cast<decltype(bytes.size())>(at + i)));
    return value;
}

// The first central record of the end record's directory whose extra fields leave
// one to three bytes that are not all zeros (zeros pad for alignment, which libzip
// takes). Only the fixed records are read: their lengths, and the extra fields'.
bool extraTail(const ByteReader& read, const EndRecord& end, RefusedArchive& refused)
{
    // What libzip refused is read whole only where it is not huge.
    if (end.directorySize > (quint64(64) << 20) || end.directoryOffset + end.directorySize > quint64(end.at))
        return false;
    // The 64 MiB bound above also keeps the size within an int. After a short read, the loop goes
    // by the bytes that came.
    const QByteArray directory = read(static_cast<qint64>(end.directoryOffset), static_cast<int>(end.directorySize));
    for (qint64 at = 0; at + centralHeaderLength <= directory.size();) {
        if (directory.mid(static_cast<int>(at), 4) != centralHeaderSignature)
            return false;
        const auto nameLength = static_cast<qint64>(littleEndian(directory, at + 28, 2));
        const auto extraLength = static_cast<qint64>(littleEndian(directory, at + 30, 2));
        const auto commentLength = static_cast<qint64>(littleEndian(directory, at + 32, 2));
        const qint64 extra = at + centralHeaderLength + nameLength;
        // This check keeps the field walk below, and the name copied from the record, inside the
        // buffer.
        if (extra + extraLength + commentLength > directory.size())
            return false;
        // Each field has a 4-byte head, whose last two bytes give the length of its data. With
        // extraLength 11 and one field of 4 data bytes, field stops at 8 and the tail is 3 bytes.
        // A field that claims more than is left steps past the end and gives no tail.
        qint64 field = 0;
        while (field + 4 <= extraLength)
            field += 4 + static_cast<qint64>(littleEndian(directory, extra + field + 2, 2));
        const QByteArray tail =
            field < extraLength ? directory.mid(static_cast<int>(extra + field), static_cast<int>(extraLength - field))
                                : QByteArray();
        if (!tail.isEmpty() && tail.count('\0') != tail.size()) {
            refused.shape = RefusedArchive::ExtraTail;
            refused.shift = tail.size();
            refused.entry = directory.mid(static_cast<int>(at + centralHeaderLength), static_cast<int>(nameLength));
            return true;
        }
        at = extra + extraLength + commentLength;
    }
    return false;
}

} // namespace

EndRecord endRecordOf(const ByteReader& read, qint64 size)
{
    EndRecord record;
    // For a file of 100000 bytes, reach is 65557 and the tail starts at 34443. A signature at
    // index 65535 of the tail then lies at 99978, exactly 22 bytes before the end.
    const int reach = static_cast<int>(std::min<qint64>(size, endRecordReach));
    const QByteArray tail = read(size - reach, reach);
    // A start of -1 would make lastIndexOf search from the end again, so a hit at index 0 has to
    // end the loop itself.
    for (auto at = tail.lastIndexOf(endRecordSignature); at >= 0;
         at = at == 0 ? -1 : tail.lastIndexOf(endRecordSignature, at - 1)) {
        // Too close to the end to hold a whole record: an earlier signature is tried.
        if (at + endRecordLength > tail.size())
            continue;
        record.at = size - reach + at;
        record.disk = littleEndian(tail, at + 4, 2);
        record.directoryDisk = littleEndian(tail, at + 6, 2);
        record.directorySize = littleEndian(tail, at + 12, 4);
        record.directoryOffset = littleEndian(tail, at + 16, 4);
        // The Zip64 locator (20 bytes) names the Zip64 end record, which begins with
        // its signature and its own length past that field (12 bytes).
        const QByteArray locator = read(record.at - zip64LocatorLength, zip64LocatorLength);
        if (record.at >= zip64LocatorLength && locator.size() == zip64LocatorLength
            && locator.startsWith(zip64LocatorSignature)) {
            // Eight bytes from the file can hold any value. Only one below the end record's own
            // position is used, which also keeps the cast to qint64 from going negative.
            const quint64 zip64At = littleEndian(locator, 8, 8);
            const QByteArray zip64 =
                zip64At < static_cast<quint64>(record.at) ? read(static_cast<qint64>(zip64At), 12) : QByteArray();
            if (zip64.size() == 12 && zip64.startsWith(zip64EndRecordSignature)) {
                record.zip64At = static_cast<qint64>(zip64At);
                record.zip64Length = littleEndian(zip64, 4, 8);
                record.zip64Disks = littleEndian(locator, 16, 4);
            }
        }
        break;
    }
    return record;
}

RefusedArchive refusedArchive(const ByteReader& read, qint64 size)
{
    const EndRecord end = endRecordOf(read, size);
    RefusedArchive refused;
    // Asked before the offsets are compared, because in a split archive they count from the start
    // of another part.
    if (end.at >= 0 && end.split()) {
        refused.shape = RefusedArchive::Split;
        return refused;
    }
    // The value 0xffffffff marks a Zip64 archive and is no position to compare with.
    if (end.at >= 0 && end.directoryOffset != 0xffffffffu) {
        // Where the central directory really lies: just before the end record.
        const auto stated = static_cast<qint64>(end.directoryOffset);
        const qint64 actual = end.at - static_cast<qint64>(end.directorySize);
        // With a stated offset of 1000, a size of 200 and the end record at 1700, the directory
        // would lie at 1500, a shift of 500. Both places are probed, so the shift is reported only
        // if a central header stands at 1500 and none at 1000.
        if (actual > stated && read(stated, 4) != centralHeaderSignature && read(actual, 4) == centralHeaderSignature) {
            // Data put in front moves the first local header off the file's start.
            refused.shape = read(0, 4) == localHeaderSignature ? RefusedArchive::Gapped : RefusedArchive::Shifted;
            refused.shift = actual - stated;
            return refused;
        }
    }
    if (end.at >= 0 && end.directoryOffset != 0xffffffffu && extraTail(read, end, refused))
        return refused;
    // One trace of a zip archive is enough for Damaged. With neither, the shape keeps its default,
    // NotAZip.
    if (end.at >= 0 || read(0, 4) == localHeaderSignature)
        refused.shape = RefusedArchive::Damaged;
    return refused;
}

UpdateFailure unreadableArchive(const FileReplacement& package)
{
    // The lambda holds package by reference and is used only during this call.
    const ByteReader read = [&](qint64 offset, int bytes) { return package.read(offset, bytes); };
    switch (refusedArchive(read, package.size()).shape) {
    case RefusedArchive::Damaged:
    case RefusedArchive::Gapped:
    case RefusedArchive::Split:
    case RefusedArchive::ExtraTail:
        return UpdateFailure::DamagedPackage;
    case RefusedArchive::Shifted:
        return UpdateFailure::LeadingBytes;
    case RefusedArchive::NotAZip:
        break;
    }
    return UpdateFailure::NotAZipArchive;
}

bool hasLeadingBytes(const FileReplacement& package, ZipInput& archive)
{
    // An archive without entries has no local header to begin with, so it must not count as having
    // leading bytes.
    return archive.GetEntryCount() > 0 && package.read(0, 4) != localHeaderSignature;
}

} // namespace orlabrix::detail
