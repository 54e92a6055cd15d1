#include "package/PackageDiagnosis.h"

#include "package/FileReplacement.h"

#include <orlabrix/ZipInput.h>

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace orlabrix::detail {

namespace {

const QByteArray localHeaderSignature("PK\x03\x04", 4);
const QByteArray endRecordSignature("PK\x05\x06", 4);
// The end record (22 bytes) and the longest archive comment.
constexpr int endRecordReach = 22 + 65535;

QString nameOf(const ZipInput::EntryInfo& info)
{
    return info.name.empty() ? QString::fromLatin1(info.storedName.c_str()) : QString::fromStdWString(info.name);
}

// The path that an entry's name gives on disk: empty and "." components dropped, a
// folder's closing "/" kept.
QString pathOf(const QString& name)
{
    QStringList kept;
    for (const QString& component : name.split(QLatin1Char('/'))) {
        if (!component.isEmpty() && component != QLatin1String("."))
            kept << component;
    }
    return kept.join(QLatin1Char('/')) + (name.endsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString());
}

} // namespace

UpdateFailure unreadableArchive(const FileReplacement& package)
{
    const qint64 size = package.size();
    const int reach = static_cast<int>(std::min<qint64>(size, endRecordReach));
    const bool looksLikeOne = package.read(0, 4) == localHeaderSignature
                              || package.read(size - reach, reach).contains(endRecordSignature);
    return looksLikeOne ? UpdateFailure::DamagedPackage : UpdateFailure::NotAZipArchive;
}

bool hasLeadingBytes(const FileReplacement& package, ZipInput& archive)
{
    return archive.GetEntryCount() > 0 && package.read(0, 4) != localHeaderSignature;
}

PackageProblem refusedNames(ZipInput& archive)
{
    const std::uint64_t count = archive.GetEntryCount();
    for (std::uint64_t index = 0; index < count; ++index) {
        ZipInput::EntryInfo info;
        if (!archive.GetEntryInfo(index, info))
            return {UpdateFailure::DamagedPackage, QString()};
        if (!info.contained)
            return {UpdateFailure::UnsafeEntryName, nameOf(info)};
        if (info.isLink)
            return {UpdateFailure::UnsupportedEntry, nameOf(info)};
    }
    return {};
}

PackageProblem unreadableEntry(ZipInput& archive)
{
    const std::uint64_t count = archive.GetEntryCount();
    for (std::uint64_t index = 0; index < count; ++index) {
        ZipInput::EntryInfo info;
        archive.GetEntryInfo(index, info);
        switch (archive.VerifyEntry(index, 0)) {
        case ZipInput::EnEntrySound:
        case ZipInput::EnEntryTooLarge: // not with a limit of 0
        case ZipInput::EnEntryStopped:  // not without a hook
            break;
        case ZipInput::EnEntryUnsupported:
            return {UpdateFailure::UnsupportedEntry, nameOf(info)};
        case ZipInput::EnEntryMissing:
        case ZipInput::EnEntryDamaged:
        case ZipInput::EnEntryCrcMismatch:
        case ZipInput::EnEntryLongerThanDeclared:
        case ZipInput::EnEntryShorterThanDeclared:
            return {UpdateFailure::DamagedPackage, nameOf(info)};
        }
    }
    return {};
}

PackageProblem uncarriedEntry(ZipInput& archive)
{
    QHash<QString, QString> byPath;
    const std::uint64_t count = archive.GetEntryCount();
    for (std::uint64_t index = 0; index < count; ++index) {
        ZipInput::EntryInfo info;
        if (!archive.GetEntryInfo(index, info))
            return {UpdateFailure::DamagedPackage, QString()};
        const QString name = nameOf(info);
        const QString path = pathOf(name);
        if (byPath.contains(path))
            return {UpdateFailure::DuplicateEntry, name};
        byPath.insert(path, name);
        if (path != name || (info.isFolder && info.size > 0))
            return {UpdateFailure::UnsupportedEntry, name};
    }
    return {};
}

qint64 largestEntry(ZipInput& archive)
{
    qint64 largest = 0;
    const std::uint64_t count = archive.GetEntryCount();
    for (std::uint64_t index = 0; index < count; ++index) {
        ZipInput::EntryInfo info;
        if (archive.GetEntryInfo(index, info))
            largest = std::max(largest, static_cast<qint64>(info.size));
    }
    return largest;
}

} // namespace orlabrix::detail
