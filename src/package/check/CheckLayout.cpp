#include "package/check/PackageChecker.h"

#include "package/check/CheckMessages.h"
#include "package/check/CheckOpening.h"

#include <QFile>

#include <algorithm>

namespace orlabrix::detail {

// Overlapping entries, local headers that tell another story than the central
// directory, and bytes that belong to no entry. False when the check was stopped.
bool PackageChecker::checkLayout(bool laid, const ArchiveLayout& layout)
{
    using Layout = ArchiveLayout;
    if (!laid) {
        QString why;
        switch (layout.failure) {
        case Layout::EnStopped:
            return false;
        case Layout::EnChanged:
            why = QStringLiteral("changed while it was checked");
            break;
        case Layout::EnCannotOpen:
            why = QStringLiteral("cannot be opened again to read where its entries lie");
            break;
        case Layout::EnOutOfMemory:
            why = QStringLiteral("cannot be checked: there is not memory enough to read its central directory again");
            break;
        case Layout::EnLaidOut:
        case Layout::EnNotOpen:
        case Layout::EnCannotRead:
            why = QStringLiteral("cannot be read again to find where its entries lie (a read error)");
            break;
        }
        add(Kind::Unreadable, Severity::Problem, QString(), why);
        return true;
    }
    std::vector<std::size_t> order;
    order.reserve(layout.entries.size());
    bool allPlaced = true;
    for (std::size_t index = 0; index < layout.entries.size() && index < m_report.entries; ++index) {
        if (layout.entries[index].known)
            order.push_back(index);
        else
            allPlaced = false;
    }
    // Most writers put the entries in the order of the directory: those need no sort.
    const auto byOffset = [&](std::size_t a, std::size_t b) {
        return layout.entries[a].headerOffset < layout.entries[b].headerOffset;
    };
    if (!std::is_sorted(order.begin(), order.end(), byOffset))
        std::stable_sort(order.begin(), order.end(), byOffset);
    std::uint64_t reached = 0;
    std::int64_t reachedBy = -1;
    bool endUnknown = false;
    for (const std::size_t index : order) {
        const EntryPlacement& place = layout.entries[index];
        // Told as what it is, and kept from making the entries after it overlap it.
        if (place.end > layout.fileSize) {
            m_pastEnd.insert(index);
            ZipInput::EntryInfo info;
            m_archive.GetEntryInfo(index, info);
            add(Kind::Damaged, Severity::Problem, nameOf(index),
                QStringLiteral("its compressed size of %1 bytes runs past the end of the file (%2 bytes): it is "
                               "damaged, or its size lies; not read")
                    .arg(number(info.compressedSize), number(layout.fileSize)));
            // Where its data end is not known: no gap after it is told.
            reached = std::max(reached, place.dataOffset);
            reachedBy = static_cast<std::int64_t>(index);
            endUnknown = true;
            continue;
        }
        if (reachedBy >= 0 && place.headerOffset < reached) {
            m_overlaps.insert(index, reachedBy);
            ++m_overlapping[reachedBy];
            continue;
        }
        // Where an empty entry could not be placed, a gap may be its header.
        if (allPlaced && !endUnknown && place.headerOffset > reached) {
            const std::uint64_t gap = place.headerOffset - reached;
            if (reachedBy < 0)
                add(Kind::ExtraBytes, Severity::Warning, QString(),
                    QStringLiteral("%1 bytes before the first entry belong to no entry (a self-extracting stub, or "
                                   "data put in front)")
                        .arg(number(gap)));
            else
                add(Kind::ExtraBytes, Severity::Warning, nameOf(index),
                    QStringLiteral("%1 bytes before it, after %2, belong to no entry")
                        .arg(number(gap), quoted(nameOf(static_cast<std::uint64_t>(reachedBy)))));
        }
        reached = place.end;
        reachedBy = static_cast<std::int64_t>(index);
        endUnknown = false;
    }
    checkCentralDirectoryGap(reached, reachedBy, allPlaced && !endUnknown);
    // An entry that overlaps another is told once, as such: the local header it
    // points at is the other's.
    for (const std::uint64_t index : layout.disagreeingEntries) {
        if (index < m_report.entries && !m_overlaps.contains(index))
            add(Kind::InconsistentHeaders, Severity::Problem, nameOf(index),
                QStringLiteral("its local header gives another name, method, CRC or size than the central directory: "
                               "readers that go by the local headers see another entry"));
    }
    using Fault = ArchiveLayout::LocalHeaderFault;
    for (const Fault& fault : layout.localHeaderFaults) {
        if (fault.entry >= m_report.entries || m_overlaps.contains(fault.entry))
            continue;
        QString why;
        switch (fault.what) {
        case Fault::EnPastEnd:
            why = QStringLiteral("its local header runs past the end of the file: readers cannot read the entry");
            break;
        case Fault::EnExtraOverrun:
            why = QStringLiteral(
                "an extra field of its local header runs past the header's extra fields: readers "
                "take them apart otherwise");
            break;
        case Fault::EnExtraTwice:
            why = QStringLiteral(
                "its local header holds two extra fields of one kind (two ZIP64 fields of sizes, "
                "say): readers may take either");
            break;
        }
        add(Kind::InconsistentHeaders, Severity::Problem, nameOf(fault.entry), why);
    }
    return true;
}

// Bytes between the last entry and the central directory, where the end record's
// offsets hold; bytes between the central directory and the end records, which
// unzip and Python refuse; a Zip64 end record whose length is not what it holds.
void PackageChecker::checkCentralDirectoryGap(std::uint64_t reached, std::int64_t reachedBy, bool allPlaced)
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const EndRecord end = endRecordOf(readerOf(file), file.size());
    if (end.at < 0)
        return;
    if (end.zip64At >= 0) {
        // Its length counts what follows the length field, up to the locator.
        const auto holds = static_cast<quint64>(end.at - 20 - end.zip64At - 12);
        if (end.zip64Length != holds)
            add(Kind::InconsistentHeaders, Severity::Problem, QString(),
                QStringLiteral("its Zip64 end record says it is %1 bytes long where it holds %2: readers find its "
                               "fields otherwise")
                    .arg(number(end.zip64Length), number(holds)));
    }
    if (end.directoryOffset == 0xffffffffu || end.directorySize == 0xffffffffu)
        return;
    const quint64 directoryEnd = end.directoryOffset + end.directorySize;
    if (directoryEnd < static_cast<quint64>(end.directoryEnd())) {
        add(Kind::ExtraBytes, Severity::Problem, QString(),
            QStringLiteral("%1 bytes between the central directory and its end record belong to nothing: unzip and "
                           "Python take them for data put in front and refuse the package")
                .arg(number(static_cast<quint64>(end.directoryEnd()) - directoryEnd)));
        return;
    }
    if (!allPlaced || reachedBy < 0 || directoryEnd != static_cast<quint64>(end.directoryEnd())
        || end.directoryOffset <= reached)
        return;
    add(Kind::ExtraBytes, Severity::Warning, nameOf(static_cast<std::uint64_t>(reachedBy)),
        QStringLiteral("%1 bytes after it, before the central directory, belong to no entry")
            .arg(number(end.directoryOffset - reached)));
}

} // namespace orlabrix::detail
