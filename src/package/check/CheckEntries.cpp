#include "package/check/PackageChecker.h"

#include "package/check/CheckMessages.h"
#include "package/check/EntryMethods.h"

#include <QFileInfo>

#include <algorithm>
#include <initializer_list>

namespace orlabrix::detail {

namespace {

// The entries together may expand to this many times the package's size, or to
// leastBudget, whichever is more, before the rest is left unread.
constexpr std::uint64_t mostExpansion = 1100;
constexpr std::uint64_t leastBudget = std::uint64_t(4) << 30;

} // namespace

void PackageChecker::readInfos()
{
    m_report.entries = m_archive.GetEntryCount();
    m_infos.resize(m_report.entries);
    m_unsafe.assign(m_report.entries, false);
    ZipInput::EntryInfo info;
    for (std::uint64_t index = 0; index < m_report.entries; ++index) {
        if (!m_archive.GetEntryInfo(index, info))
            info = ZipInput::EntryInfo();
        // Most names are their stored bytes, one character each: those go into the table
        // without a QString of their own.
        const std::string& stored = info.storedName;
        const auto* bytes = reinterpret_cast<const unsigned char*>(stored.data());
        if (info.name.size() == stored.size()
            && std::equal(info.name.begin(), info.name.end(), bytes,
                          [](wchar_t c, unsigned char byte) { return c == static_cast<wchar_t>(byte); }))
            m_names.append(QLatin1String(stored.data(), static_cast<int>(stored.size())));
        else
            m_names.append(QString::fromStdWString(info.name));
        (info.isFolder ? m_report.folders : m_report.files) += 1;
        m_report.bytes += info.size;
        for (DocumentRead* read : {&m_familyParameters, &m_editorVersion}) {
            if (read->entry < 0 && info.name == read->document.name)
                read->entry = static_cast<std::int64_t>(index);
        }
        // The stored bytes only where a finding shows them.
        if (info.legacyName)
            m_legacyNames.insert(index, info.storedName);
        EntryFacts& facts = m_infos[index];
        facts.size = info.size;
        facts.compressedSize = info.compressedSize;
        facts.method = static_cast<std::uint16_t>(info.method);
        facts.encryption = static_cast<std::uint16_t>(info.encryption);
        facts.legacyName = info.legacyName;
        facts.isFolder = info.isFolder;
        facts.isLink = info.isLink;
        facts.contained = info.contained;
        facts.sizeKnown = info.sizeKnown;
        facts.methodReadable = info.methodReadable;
    }
}

// Only what is read counts against the budget: not an overlapping entry, nor one whose
// method or size keeps it from being read.
bool PackageChecker::readCounted(std::uint64_t index) const
{
    const EntryFacts& info = m_infos[index];
    // Only what is read counts: not an overlapping entry, one whose data would run past
    // the file's end, nor one whose method or size keeps it from being read.
    return !m_overlaps.contains(index) && !m_pastEnd.contains(index) && info.methodReadable
           && info.size <= mostOutput(info.method, info.compressedSize);
}

// An entry that readEntry reads only to check it, rather than keeping its bytes or
// leaving it unread; as readEntry decides.
bool PackageChecker::onlyVerified(std::uint64_t index) const
{
    const EntryFacts& info = m_infos[index];
    if (m_overlaps.value(index, -1) >= 0 || m_pastEnd.contains(index) || !info.methodReadable)
        return false;
    if (info.sizeKnown && info.size > mostOutput(info.method, info.compressedSize))
        return false;
    const auto entry = static_cast<std::int64_t>(index);
    if (m_familyParameters.entry == entry || m_editorVersion.entry == entry)
        return m_unsafe[index] || info.size > PackageCheck::MaxDocumentBytes;
    return true;
}

// beforeFindings is called once, before the first finding of the reading is told.
bool PackageChecker::readEntries(const std::function<void()>& beforeFindings)
{
    // What honest entries expand to stays far below this; what goes beyond it is read
    // no further, however well each entry keeps to its own method's bound.
    const std::uint64_t fileSize = static_cast<std::uint64_t>(std::max<qint64>(QFileInfo(m_path).size(), 0));
    const std::uint64_t budget = std::max(mostExpansion * fileSize, leastBudget);

    // The entries that are only checked are read first, together (on several threads
    // where there are many), up to where the budget stops the reading; the findings
    // then follow in the order of the entries.
    std::vector<bool> verified(m_report.entries, false);
    std::uint64_t verifiedBytes = 0;
    std::uint64_t used = 0;
    for (std::uint64_t index = 0; index < m_report.entries; ++index) {
        const bool read = readCounted(index);
        if (read && m_infos[index].size > budget - used)
            break;
        if (read)
            used += m_infos[index].size;
        if (onlyVerified(index)) {
            verified[index] = true;
            verifiedBytes += m_infos[index].size;
        }
    }
    std::vector<std::uint8_t> checks;
    const auto hook = [&](std::uint64_t read) { return tell(read, m_report.bytes); };
    const bool finished = m_archive.VerifyEntries(verified, checks, hook);
    m_done = verifiedBytes;
    beforeFindings();

    used = 0;
    for (std::uint64_t index = 0; index < m_report.entries; ++index) {
        const EntryFacts& info = m_infos[index];
        const bool read = readCounted(index);
        if (read && info.size > budget - used) {
            const std::uint64_t rest = m_report.entries - index - 1;
            add(Kind::TooMuchData, Severity::Problem, m_names[index].toString(),
                tooMuchDataText(rest, budget, mostExpansion));
            for (std::uint64_t later = index; later < m_report.entries; ++later) {
                if (DocumentRead* document = documentOf(later)) {
                    document->found = true;
                    document->readable = false;
                }
            }
            return finished;
        }
        if (read)
            used += info.size;
        if (!readEntry(index, verified[index] ? &checks[index] : nullptr))
            return false;
        if (verified[index])
            continue; // told by VerifyEntries
        m_done += info.size;
        if (!tell(m_done, m_report.bytes))
            return false;
    }
    return finished;
}

// False when the cancellation flag stopped the reading. verified: the entry's check as
// VerifyEntries found it, where it was read there.
bool PackageChecker::readEntry(std::uint64_t index, const std::uint8_t* verified)
{
    const EntryFacts& info = m_infos[index];
    const QStringView name = m_names[index];
    DocumentRead* document = documentOf(index);
    if (document) {
        document->found = true;
        document->readable = !m_unsafe[index];
    }
    const auto unreadable = [&] {
        if (document)
            document->readable = false;
        return true;
    };
    if (const std::int64_t overlapped = m_overlaps.value(index, -1); overlapped >= 0) {
        // One finding for all the entries that overlap one entry, however many a
        // zip bomb holds.
        const std::uint64_t others = m_overlapping[overlapped] - 1;
        if (!m_overlapTold.contains(overlapped)) {
            m_overlapTold.insert(overlapped);
            add(Kind::Overlap, Severity::Problem, name,
                overlapText(m_names[static_cast<std::size_t>(overlapped)].toString(), others));
        }
        return unreadable();
    }
    if (m_pastEnd.contains(index))
        return unreadable();
    if (!info.methodReadable) {
        add(Kind::UnreadableMethod, Severity::Problem, name, unreadableMethod(info.method, info.encryption));
        return unreadable();
    }
    const std::uint64_t most = mostOutput(info.method, info.compressedSize);
    if (info.sizeKnown && info.size > most) {
        add(Kind::Damaged, Severity::Problem, name,
            QStringLiteral("declares %1 bytes, more than %2 gives from %3 (a zip bomb, or a false size); not read")
                .arg(number(info.size), methodName(info.method), number(info.compressedSize)));
        return unreadable();
    }

    ZipInput::EnEntryCheck check = ZipInput::EnEntrySound;
    if (document && document->readable && info.size <= PackageCheck::MaxDocumentBytes) {
        // Room for what it declares, so that growing does not take twice that.
        document->bytes.reserve(static_cast<std::size_t>(info.size));
        check = m_archive.ReadEntry(index, PackageCheck::MaxDocumentBytes, document->bytes);
        if (check == ZipInput::EnEntryStopped || !tell(m_done + info.size, m_report.bytes))
            return false;
        if (check == ZipInput::EnEntrySound && !scanDocument(*document, m_done + info.size))
            return false;
    } else {
        const auto hook = [&](std::uint64_t read) { return tell(m_done + read, m_report.bytes); };
        check = verified ? static_cast<ZipInput::EnEntryCheck>(*verified) : m_archive.VerifyEntry(index, 0, hook);
        if (check == ZipInput::EnEntryStopped)
            return false;
        if (document && document->readable && check == ZipInput::EnEntrySound) {
            document->readable = false;
            document->document.detail = QStringLiteral("larger than the %1 bytes the reading operations take")
                                            .arg(number(PackageCheck::MaxDocumentBytes))
                                            .toStdWString();
        }
    }
    if (check == ZipInput::EnEntryUnsupported) {
        add(Kind::UnreadableMethod, Severity::Problem, name, unreadableMethod(info.method, info.encryption));
        return unreadable();
    }
    if (check != ZipInput::EnEntrySound) {
        add(Kind::Damaged, Severity::Problem, name, damageText(check, info.size, info.method, info.encryption));
        return unreadable();
    }
    if (info.compressedSize > 0 && info.size / info.compressedSize > deflateMostExpansion)
        add(Kind::Expansion, Severity::Warning, name,
            QStringLiteral("expands %1 times (%2 bytes from %3), more than deflate can: a reader needs that much room")
                .arg(number(info.size / info.compressedSize), number(info.size), number(info.compressedSize)));
    return true;
}

} // namespace orlabrix::detail
