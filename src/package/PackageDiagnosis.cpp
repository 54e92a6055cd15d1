#include "package/PackageDiagnosis.h"

#include "package/FileReplacement.h"

#include <orlabrix/ZipInput.h>

#include <QStringList>

#include <algorithm>

namespace orlabrix::detail {

namespace {

const QByteArray localHeaderSignature("PK\x03\x04", 4);
const QByteArray centralHeaderSignature("PK\x01\x02", 4);
const QByteArray endRecordSignature("PK\x05\x06", 4);
// The end record (22 bytes) and the longest archive comment.
constexpr int endRecordLength = 22;
constexpr int endRecordReach = endRecordLength + 65535;

quint64 littleEndian(const QByteArray& bytes, qint64 at, int width)
{
    quint64 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(static_cast<decltype(bytes.size())>(at + i)));
    return value;
}


} // namespace

EndRecord endRecordOf(const ByteReader& read, qint64 size)
{
    EndRecord record;
    const int reach = static_cast<int>(std::min<qint64>(size, endRecordReach));
    const QByteArray tail = read(size - reach, reach);
    for (auto at = tail.lastIndexOf(endRecordSignature); at >= 0;
         at = at == 0 ? -1 : tail.lastIndexOf(endRecordSignature, at - 1)) {
        if (at + endRecordLength > tail.size())
            continue;
        record.at = size - reach + at;
        record.directorySize = littleEndian(tail, at + 12, 4);
        record.directoryOffset = littleEndian(tail, at + 16, 4);
        break;
    }
    return record;
}

RefusedArchive refusedArchive(const ByteReader& read, qint64 size)
{
    const EndRecord end = endRecordOf(read, size);
    RefusedArchive refused;
    if (end.at >= 0 && end.directoryOffset != 0xffffffffu) {
        // Where the central directory really lies: just before the end record.
        const qint64 stated = static_cast<qint64>(end.directoryOffset);
        const qint64 actual = end.at - static_cast<qint64>(end.directorySize);
        if (actual > stated && read(stated, 4) != centralHeaderSignature && read(actual, 4) == centralHeaderSignature) {
            refused.shape = RefusedArchive::Shifted;
            refused.shift = actual - stated;
            return refused;
        }
    }
    if (end.at >= 0 || read(0, 4) == localHeaderSignature)
        refused.shape = RefusedArchive::Damaged;
    return refused;
}

UpdateFailure unreadableArchive(const FileReplacement& package)
{
    const ByteReader read = [&](qint64 offset, int bytes) { return package.read(offset, bytes); };
    switch (refusedArchive(read, package.size()).shape) {
    case RefusedArchive::Damaged:
        return UpdateFailure::DamagedPackage;
    case RefusedArchive::Shifted:
        return UpdateFailure::LeadingBytes;
    case RefusedArchive::NotAZip:
        break;
    }
    return UpdateFailure::NotAZipArchive;
}

bool spellsItsLandingPath(QStringView name)
{
    return !name.startsWith(QLatin1Char('/')) && !name.contains(QLatin1String("//"))
           && !name.startsWith(QLatin1String("./")) && !name.contains(QLatin1String("/./"))
           && name != QLatin1String(".") && !name.endsWith(QLatin1String("/."));
}

// Kept ".." as extraction keeps it: an entry holding one is refused before it lands.
QString landingPath(const QString& name)
{
    // Most names are their path already: the name itself then, without a copy.
    if (spellsItsLandingPath(name))
        return name;
    QStringList kept;
    for (const QString& component : name.split(QLatin1Char('/'))) {
        if (!component.isEmpty() && component != QLatin1String("."))
            kept << component;
    }
    return kept.join(QLatin1Char('/')) + (name.endsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString());
}

bool hasLeadingBytes(const FileReplacement& package, ZipInput& archive)
{
    return archive.GetEntryCount() > 0 && package.read(0, 4) != localHeaderSignature;
}

} // namespace orlabrix::detail
