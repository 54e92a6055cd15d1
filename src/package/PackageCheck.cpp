#include <orlabrix/PackageCheck.h>

#include "package/DocumentFacts.h"
#include "package/DocumentProblem.h"
#include "package/DocumentScan.h"
#include "package/EntryMethods.h"
#include "files/FileInUse.h"
#include "package/FileReplacement.h"
#include "package/LandingPaths.h"
#include "package/PackageDiagnosis.h"
#include "package/SingleEntryExtraction.h"
#include "package/WindowsNames.h"

#include <orlabrix/ZipInput.h>
#include <orlabrix/ZipOutput.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringView>

#include <algorithm>
#include <exception>
#include <functional>
#include <future>
#include <limits>
#include <numeric>
#include <optional>
#include <system_error>
#include <utility>

namespace orlabrix {

using detail::LandingPaths;
using detail::Landings;
using detail::landingsOf;

namespace {

using Kind = PackageCheck::FindingKind;
using Severity = PackageCheck::Severity;
using DocumentState = PackageCheck::DocumentState;

// What the check keeps of an entry's EntryInfo: a million of them cost a third of
// what as many EntryInfo do. The name is kept apart, the stored bytes of a legacy name
// too.
struct EntryFacts
{
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    std::uint16_t method = 0;     // 16 bits in the zip format
    std::uint16_t encryption = 0; // as libzip numbers them, under 0x10000
    bool legacyName : 1;
    bool isFolder : 1;
    bool isLink : 1;
    bool contained : 1;
    bool sizeKnown : 1;
    bool methodReadable : 1;
};

QString number(std::uint64_t value)
{
    return QLocale::c().toString(static_cast<qulonglong>(value));
}

QString quoted(const QString& name)
{
    return QLatin1Char('\'') + name + QLatin1Char('\'');
}

QString damage(ZipInput::EnEntryCheck check, const EntryFacts& info)
{
    switch (check) {
    case ZipInput::EnEntrySound:
    case ZipInput::EnEntryStopped:
        return QString();
    case ZipInput::EnEntryCrcMismatch:
        return QStringLiteral("its bytes do not match the CRC stored with them");
    case ZipInput::EnEntryLongerThanDeclared:
        return QStringLiteral("gives more than the %1 bytes its header declares (a zip bomb, or a false size)")
            .arg(number(info.size));
    case ZipInput::EnEntryShorterThanDeclared:
        return QStringLiteral("gives fewer than the %1 bytes its header declares").arg(number(info.size));
    case ZipInput::EnEntryUnsupported:
        return detail::unreadableMethod(info.method, info.encryption);
    case ZipInput::EnEntryTooLarge:
    case ZipInput::EnEntryDamaged:
    case ZipInput::EnEntryMissing:
        break;
    }
    return QStringLiteral("its data cannot be read (truncated, or broken compressed data)");
}

// Why an entry would not be extracted; empty when it would be.
QString unsafety(const EntryFacts& info, QStringView view)
{
    if (info.isLink)
        return QStringLiteral("stored as a symbolic link, which could point anywhere");
    if (info.contained)
        return QString();
    const QString name = view.toString();
    if (name.isEmpty())
        return QStringLiteral("has an empty name");
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return QStringLiteral("has an absolute path");
    static const QRegularExpression driveLetter(QStringLiteral("^[A-Za-z]:"));
    if (driveLetter.match(name).hasMatch())
        return QStringLiteral("starts with a drive letter");
    return QStringLiteral("climbs out of the folder it is extracted into through \"..\"");
}

QString legacyNameDetail(const std::string& storedName)
{
    // Control characters too are written as \xNN, in the bytes and in their UTF-8
    // reading alike, so that the detail cannot command a terminal that shows it.
    const auto escape = [](unsigned value) { return QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0')); };
    const QByteArray stored = QByteArray::fromStdString(storedName);
    QString bytes;
    for (const char byte : stored) {
        const auto value = static_cast<unsigned char>(byte);
        bytes += value >= 0x20 && value < 0x7f ? QString(QLatin1Char(byte)) : escape(value);
    }
    QString detail =
        QStringLiteral("stored without the UTF-8 mark as %1, so it reads as code page 437").arg(quoted(bytes));
    const QString asUtf8 = QString::fromUtf8(stored);
    if (asUtf8.toUtf8() == stored && !asUtf8.contains(QChar::ReplacementCharacter)) {
        QString shown;
        for (const QChar c : asUtf8)
            shown +=
                c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f) ? escape(c.unicode()) : QString(c);
        return detail + QStringLiteral("; the bytes are UTF-8 for %1").arg(quoted(shown));
    }
    return detail + QStringLiteral("; the bytes are in a legacy code page");
}

// Asked now and then while a document is scanned; true to stop.
using StopAsked = std::function<bool()>;

// Another program's hold on the package, in the update's words rather than the
// system's for the open or read that it stops.
QString inUse()
{
    return QStringLiteral("cannot be read: %1")
        .arg(QString::fromStdWString(KraZipUtils::UpdateFailureText(KraZipUtils::UpdateFailure::PackageInUse)));
}

// Why the file at path cannot be a package to read; empty when it may be one.
QString unreadablePackage(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("is an empty path");
    const QFileInfo info(path);
    if (!info.exists()) {
        if (info.isSymLink())
            return QStringLiteral("is a link to nothing");
        // A folder on the way that may not be entered hides whatever stands there.
        if (detail::problemWithFile(path, KraZipUtils::UpdateFailure::PackageMissing,
                                    KraZipUtils::UpdateFailure::NotARegularFile)
            == KraZipUtils::UpdateFailure::PermissionDenied) {
            QFile file(path);
            (void)file.open(QIODevice::ReadOnly); // fails, and says so as for a closed file
            return QStringLiteral("cannot be read: %1").arg(file.errorString());
        }
        return QStringLiteral("does not exist");
    }
    if (info.isDir())
        return QStringLiteral("is a folder, not a package");
    if (!info.isFile())
        return QStringLiteral("is not a regular file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return detail::heldFromOpening(path) ? inUse() : QStringLiteral("cannot be read: %1").arg(file.errorString());
    return QString();
}

detail::ByteReader readerOf(QFile& file)
{
    return [&file](qint64 offset, int bytes) {
        return offset >= 0 && file.seek(offset) ? file.read(bytes) : QByteArray();
    };
}

QString splitText()
{
    return QStringLiteral("is one part of a split zip archive (one spread over several files), which is not supported");
}

// What the file at path is, which ZipInput::OpenZipFile refused.
QString refusedArchiveText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return detail::heldFromOpening(path) ? inUse() : QStringLiteral("cannot be read: %1").arg(file.errorString());
    // Its end, where the archive is found, may be locked against this reader.
    if (detail::bytesLockedByAnother(path))
        return inUse();
    const detail::RefusedArchive refused = detail::refusedArchive(readerOf(file), file.size());
    switch (refused.shape) {
    case detail::RefusedArchive::Damaged:
        return QStringLiteral("is a damaged zip archive");
    case detail::RefusedArchive::Shifted:
        return QStringLiteral(
                   "has %1 bytes before its zip archive that the archive's offsets leave out (data put "
                   "in front without moving them), so it cannot be opened as it is")
            .arg(number(static_cast<std::uint64_t>(refused.shift)));
    case detail::RefusedArchive::Gapped:
        return QStringLiteral(
                   "has %1 bytes between its entries that the archive's offsets leave out (surplus data "
                   "descriptors, or other bytes put in between), so it cannot be opened as it is")
            .arg(number(static_cast<std::uint64_t>(refused.shift)));
    case detail::RefusedArchive::Split:
        return splitText();
    case detail::RefusedArchive::ExtraTail:
        return QStringLiteral(
                   "is a zip archive that the zip library refuses: the extra fields of %1 in its central "
                   "directory are followed by %2 bytes that are no extra field")
            .arg(quoted(QString::fromLatin1(refused.entry)), number(static_cast<std::uint64_t>(refused.shift)));
    case detail::RefusedArchive::NotAZip:
        break;
    }
    return QStringLiteral("is not a zip archive");
}

// Why the file at path is no package that can be opened at all; empty when it is one.
QString archiveProblem(const QString& path, ZipInput& archive)
{
    if (QString whyNot = unreadablePackage(path); !whyNot.isEmpty())
        return whyNot;
    return archive.OpenZipFile(path.toStdWString()) ? QString() : refusedArchiveText(path);
}

struct DocumentRead
{
    PackageCheck::Document document;
    bool found = false;   // the package has an entry of its name
    bool readable = true; // its entry reads, as the reading operations would take it
    bool scanned = false; // read whole and scanned: document.state is set
    std::string bytes;    // only until it is scanned

    // The bytes as Qt reads them, without a copy.
    QByteArray view() const { return QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size())); }
};

// The entries together may expand to this many times the package's size, or to
// leastBudget, whichever is more, before the rest is left unread.
constexpr std::uint64_t mostExpansion = 1100;
constexpr std::uint64_t leastBudget = std::uint64_t(4) << 30;

// What the names of the entries that land are at odds over.
struct NameClashes
{
    Landings landings;
    QHash<std::size_t, std::size_t> sameOnWindows;
    // The names Windows cannot extract, with views into the paths compared.
    QHash<std::size_t, detail::WindowsNameProblem> windowsProblems;
};

NameClashes clashesOf(const LandingPaths& paths, const std::vector<bool>& folders);

// From this many entries on, the names are compared on a thread of their own while
// the entries are read; below, a thread costs more than it saves.
constexpr std::uint64_t namesBesideFrom = 4096;

class Checker
{
public:
    Checker(QString path, PackageCheck::Progress progress) : m_path(std::move(path)), m_progress(std::move(progress))
    {
        m_documents[0].document.name = detail::familyParametersEntryName().toStdWString();
        m_documents[1].document.name = detail::editorVersionEntryName().toStdWString();
    }

    PackageCheck::Report run();

private:
    void add(Kind kind, Severity severity, const QString& entry, const QString& message)
    {
        m_report.findings.push_back({kind, severity, entry.toStdWString(), message.toStdWString()});
    }
    void add(Kind kind, Severity severity, QStringView entry, const QString& message)
    {
        add(kind, severity, entry.toString(), message);
    }
    void readInfos();
    bool checkLayout(bool laid, const ZipInput::ArchiveLayout& layout);
    void checkCentralDirectoryGap(std::uint64_t reached, std::int64_t reachedBy, bool allPlaced);
    void markNames(LandingPaths& paths, std::vector<bool>& folders);
    void tellNames(const LandingPaths& paths, const NameClashes& clashes);
    bool readEntries(const std::function<void()>& beforeFindings);
    bool readCounted(std::uint64_t index) const;
    bool onlyVerified(std::uint64_t index) const;
    bool readEntry(std::uint64_t index, const std::uint8_t* verified);
    bool scanDocument(DocumentRead& read, std::uint64_t done);
    bool stopAsked(std::uint64_t done);
    void checkDocuments();
    DocumentRead* documentOf(std::uint64_t index);
    QString nameOf(std::uint64_t index);

    QString m_path;
    PackageCheck::Progress m_progress;
    ZipInput m_archive;
    PackageCheck::Report m_report;
    std::vector<EntryFacts> m_infos;
    detail::NameTable m_names;                       // a million names cost their characters, not a string each
    QHash<std::uint64_t, std::string> m_legacyNames; // entry -> its name's stored bytes
    // Of an entry whose data overlap another's: that one.
    QHash<std::uint64_t, std::int64_t> m_overlaps;    // rare, so not a table of every entry
    QHash<std::int64_t, std::uint64_t> m_overlapping; // entry -> how many overlap it
    QSet<std::int64_t> m_overlapTold;
    QSet<std::uint64_t> m_pastEnd; // entries whose data would run past the file's end
    bool m_otherDirectory = false; // libzip reads another directory than the last end record's
    std::vector<bool> m_unsafe;
    std::uint64_t m_done = 0;
    DocumentRead m_documents[2];
    std::int64_t m_documentIndex[2] = {-1, -1}; // the entry each document is read from
};

PackageCheck::Report Checker::run()
{
    m_report.verdict = PackageCheck::Verdict::Problems;
    if (const QString whyNot = unreadablePackage(m_path); !whyNot.isEmpty()) {
        add(Kind::Unreadable, Severity::Problem, QString(), whyNot);
        return m_report;
    }
    // Opened as it is laid out, in one reading of the central directory. Where that
    // fails, the archive is opened plainly and laid out after, so that what is wrong is
    // told as that order finds it.
    ZipInput::ArchiveLayout layout;
    layout.keepGoing = [this] { return !m_progress || m_progress(0, 0); };
    const bool opened = m_archive.OpenZipFile(m_path.toStdWString(), layout);
    if (!opened && layout.openedBefore) {
        checkLayout(false, layout); // the file was read, then taken away or changed
        return m_report;
    }
    if (!opened && !m_archive.OpenZipFile(m_path.toStdWString())) {
        add(Kind::NotAnArchive, Severity::Problem, QString(), refusedArchiveText(m_path));
        return m_report;
    }
    // libzip opens some parts of split archives, which no reader here takes whole.
    if (QFile file(m_path);
        file.open(QIODevice::ReadOnly) && detail::endRecordOf(readerOf(file), file.size()).split()) {
        add(Kind::NotAnArchive, Severity::Problem, QString(), splitText());
        return m_report;
    }
    // Opened plainly: laid out before the table of entries is made, with the archive
    // closed meanwhile, so that libzip holds one central directory at a time.
    const bool laid = opened || m_archive.GetArchiveLayoutReopening(layout);
    if (!laid) {
        if (!checkLayout(laid, layout))
            m_report.verdict = PackageCheck::Verdict::Stopped;
        return m_report;
    }
    // The layout's table goes before the table of entries is made.
    m_report.entries = m_archive.GetEntryCount();
    m_otherDirectory = !m_archive.ReadsLastDirectory();
    if (m_otherDirectory)
        add(Kind::OtherDirectory, Severity::Problem, QString(),
            QStringLiteral("the library reads another central directory than the one its last end record names, "
                           "which unzip and Python read: they see another package"));
    checkLayout(laid, layout);
    layout = ZipInput::ArchiveLayout();
    readInfos();
    LandingPaths paths(m_names, m_unsafe);
    std::vector<bool> folders;
    markNames(paths, folders);
    // Many names are compared, and looked at as Windows takes them, on a thread of their
    // own while the entries are read; their findings still come first: the thread is
    // joined before the reading's.
    std::future<NameClashes> beside;
    if (m_report.entries >= namesBesideFrom) {
        try {
            beside = std::async(std::launch::async, [&] { return clashesOf(paths, folders); });
        } catch (const std::system_error&) {
            // No thread to be had: the names are compared first, then.
        }
    }
    const auto tell = [&] { tellNames(paths, beside.valid() ? beside.get() : clashesOf(paths, folders)); };
    if (!readEntries(tell)) {
        m_report.verdict = PackageCheck::Verdict::Stopped;
        return m_report;
    }
    m_archive.CloseZipFile();
    checkDocuments();
    // The reading operations refuse such a package, and others read other documents.
    if (m_otherDirectory) {
        m_report.categoryGuid.clear();
        m_report.projectAppName.clear();
        m_report.projectAppVersion.clear();
        m_report.componentEditorVersion.clear();
    }
    const bool problem = std::any_of(m_report.findings.begin(), m_report.findings.end(),
                                     [](const PackageCheck::Finding& f) { return f.severity == Severity::Problem; });
    m_report.verdict = problem ? PackageCheck::Verdict::Problems : PackageCheck::Verdict::Sound;
    return m_report;
}

void Checker::readInfos()
{
    m_report.entries = m_archive.GetEntryCount();
    m_infos.resize(m_report.entries);
    m_unsafe.assign(m_report.entries, false);
    ZipInput::EntryInfo info;
    for (std::uint64_t index = 0; index < m_report.entries; ++index) {
        if (!m_archive.GetEntryInfo(index, info))
            info = ZipInput::EntryInfo();
        m_names.append(QString::fromStdWString(info.name));
        (info.isFolder ? m_report.folders : m_report.files) += 1;
        m_report.bytes += info.size;
        for (int which = 0; which < 2; ++which) {
            if (m_documentIndex[which] < 0 && info.name == m_documents[which].document.name)
                m_documentIndex[which] = static_cast<std::int64_t>(index);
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

// Overlapping entries, local headers that tell another story than the central
// directory, and bytes that belong to no entry. False when the check was stopped.
bool Checker::checkLayout(bool laid, const ZipInput::ArchiveLayout& layout)
{
    using Layout = ZipInput::ArchiveLayout;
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
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return layout.entries[a].headerOffset < layout.entries[b].headerOffset;
    });
    std::uint64_t reached = 0;
    std::int64_t reachedBy = -1;
    bool endUnknown = false;
    for (const std::size_t index : order) {
        const ZipInput::EntryPlacement& place = layout.entries[index];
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
    using Fault = ZipInput::ArchiveLayout::LocalHeaderFault;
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
void Checker::checkCentralDirectoryGap(std::uint64_t reached, std::int64_t reachedBy, bool allPlaced)
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const detail::EndRecord end = detail::endRecordOf(readerOf(file), file.size());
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

Kind windowsKind(detail::WindowsNameFault fault)
{
    switch (fault) {
    case detail::WindowsNameFault::Backslash:
        return Kind::WindowsBackslash;
    case detail::WindowsNameFault::ReservedCharacter:
        return Kind::WindowsCharacter;
    case detail::WindowsNameFault::DeviceName:
        return Kind::WindowsDeviceName;
    case detail::WindowsNameFault::TrailingDotOrSpace:
        return Kind::WindowsTrailingDot;
    case detail::WindowsNameFault::TooLong:
    case detail::WindowsNameFault::None:
        break;
    }
    return Kind::WindowsLongName;
}

// By entry, the first entry that lands on the same file on Windows only: of another
// path here, but equal as Windows compares them. An entry told already as a Duplicate
// or a PathConflict is left out, so that no pair is told twice. The landing entries
// are sorted by a hash of their names as Windows compares them, with their numbers in
// one 64-bit key (8 bytes an entry, as landingsOf's order, which is gone by now), and
// only names of one hash are compared.
QHash<std::size_t, std::size_t> sameNamesOnWindows(const LandingPaths& paths, const Landings& landings)
{
    QHash<std::size_t, std::size_t> same;
    // No writer makes 4 billion entries: libzip's directory of them alone would take
    // hundreds of gigabytes.
    if (paths.size() > std::numeric_limits<std::uint32_t>::max())
        return same;
    std::vector<std::uint64_t> keys;
    keys.reserve(paths.size());
    for (std::size_t index = 0; index < paths.size(); ++index) {
        if (paths.lands(index))
            keys.push_back(std::uint64_t(detail::hashAsWindows(paths[index])) << 32 | index);
    }
    std::sort(keys.begin(), keys.end());
    const auto indexOf = [](std::uint64_t key) { return static_cast<std::size_t>(key & 0xffffffffu); };
    for (auto run = keys.begin(); run != keys.end();) {
        const auto end = std::find_if(run, keys.end(), [&](std::uint64_t key) { return key >> 32 != *run >> 32; });
        if (end - run > 1) {
            // Ties by number, so the first of a name comes first.
            std::sort(run, end, [&](std::uint64_t a, std::uint64_t b) {
                const int byName = detail::compareAsWindows(paths[indexOf(a)], paths[indexOf(b)]);
                return byName < 0 || (byName == 0 && a < b);
            });
            std::size_t first = indexOf(*run);
            for (auto at = run + 1; at != end; ++at) {
                const std::size_t index = indexOf(*at);
                if (detail::compareAsWindows(paths[indexOf(at[-1])], paths[index]) != 0)
                    first = index;
                else if (paths[index] != paths[first] && !landings.duplicateOf.contains(index)
                         && !landings.conflicts.contains(index))
                    same.insert(index, first);
            }
        }
        run = end;
    }
    return same;
}

// Which entries land nowhere, and where the others land.
void Checker::markNames(LandingPaths& paths, std::vector<bool>& folders)
{
    folders.assign(m_report.entries, false);
    for (std::uint64_t index = 0; index < m_report.entries; ++index) {
        const EntryFacts& info = m_infos[index];
        const QStringView name = m_names[index];
        m_unsafe[index] = !unsafety(info, name).isEmpty();
        // The name itself, not a copy, where it is its path.
        if (!m_unsafe[index] && !detail::spellsItsLandingPath(name))
            paths.respell(index, detail::landingPath(name.toString()));
        folders[index] = info.isFolder;
    }
}

NameClashes clashesOf(const LandingPaths& paths, const std::vector<bool>& folders)
{
    NameClashes clashes;
    clashes.landings = landingsOf(paths, folders);
    clashes.sameOnWindows = sameNamesOnWindows(paths, clashes.landings);
    for (std::size_t index = 0; index < paths.size(); ++index) {
        if (const detail::WindowsNameProblem problem = detail::windowsNameProblem(paths[index]);
            problem.fault != detail::WindowsNameFault::None)
            clashes.windowsProblems.insert(index, problem);
    }
    return clashes;
}

void Checker::tellNames(const LandingPaths& paths, const NameClashes& clashes)
{
    const Landings& landings = clashes.landings;
    const QHash<std::size_t, std::size_t>& sameOnWindows = clashes.sameOnWindows;
    for (std::uint64_t index = 0; index < m_report.entries; ++index) {
        const EntryFacts& info = m_infos[index];
        const QStringView name = m_names[index];
        if (info.legacyName)
            add(Kind::LegacyName, Severity::Warning, name, legacyNameDetail(m_legacyNames.value(index)));
        if (m_unsafe[index]) {
            add(Kind::Unsafe, Severity::Problem, name, unsafety(info, name));
            continue;
        }
        if (const auto first = landings.duplicateOf.constFind(index); first != landings.duplicateOf.constEnd())
            add(Kind::Duplicate, Severity::Warning, name,
                QStringLiteral("lands where %1 does; the library reads the first, other tools may take the last")
                    .arg(quoted(m_names[*first].toString())));
        if (const auto conflict = landings.conflicts.constFind(index); conflict != landings.conflicts.constEnd()) {
            const std::size_t earlier = *conflict;
            // This entry is the folder, or lies below the file; else it is the file.
            const bool needsFolder = info.isFolder || paths[index].size() > paths[earlier].size();
            add(Kind::PathConflict, Severity::Problem, name,
                QStringLiteral("needs a %1 where %2 needs a %3: extraction and the update cannot make both")
                    .arg(needsFolder ? QStringLiteral("folder") : QStringLiteral("file"),
                         quoted(m_names[earlier].toString()),
                         needsFolder ? QStringLiteral("file") : QStringLiteral("folder")));
        }
        const auto problem = clashes.windowsProblems.constFind(index);
        if (problem != clashes.windowsProblems.constEnd())
            add(windowsKind(problem->fault), Severity::Warning, name,
                QStringLiteral("cannot be extracted on Windows: ") + detail::windowsNameReason(*problem));
        else if (const auto same = sameOnWindows.constFind(index); same != sameOnWindows.constEnd())
            add(Kind::WindowsSameName, Severity::Warning, name,
                QStringLiteral("cannot be extracted on Windows beside %1: the names differ only in case or in trailing "
                               "dots and spaces, so both land on one file there")
                    .arg(quoted(m_names[*same].toString())));
    }
}

// An entry's name, also before the table of names is made.
QString Checker::nameOf(std::uint64_t index)
{
    if (index < m_names.size())
        return m_names[index].toString();
    ZipInput::EntryInfo info;
    return m_archive.GetEntryInfo(index, info) ? QString::fromStdWString(info.name) : QString();
}

DocumentRead* Checker::documentOf(std::uint64_t index)
{
    for (int which = 0; which < 2; ++which) {
        if (m_documentIndex[which] == static_cast<std::int64_t>(index))
            return &m_documents[which];
    }
    return nullptr;
}

// Only what is read counts against the budget: not an overlapping entry, nor one whose
// method or size keeps it from being read.
bool Checker::readCounted(std::uint64_t index) const
{
    const EntryFacts& info = m_infos[index];
    // Only what is read counts: not an overlapping entry, one whose data would run past
    // the file's end, nor one whose method or size keeps it from being read.
    return !m_overlaps.contains(index) && !m_pastEnd.contains(index) && info.methodReadable
           && info.size <= detail::mostOutput(info.method, info.compressedSize);
}

// An entry that readEntry reads only to check it, rather than keeping its bytes or
// leaving it unread; as readEntry decides.
bool Checker::onlyVerified(std::uint64_t index) const
{
    const EntryFacts& info = m_infos[index];
    if (m_overlaps.value(index, -1) >= 0 || m_pastEnd.contains(index) || !info.methodReadable)
        return false;
    if (info.sizeKnown && info.size > detail::mostOutput(info.method, info.compressedSize))
        return false;
    for (const std::int64_t document : m_documentIndex) {
        if (document == static_cast<std::int64_t>(index))
            return m_unsafe[index] || info.size > PackageCheck::MaxDocumentBytes;
    }
    return true;
}

// beforeFindings is called once, before the first finding of the reading is told.
bool Checker::readEntries(const std::function<void()>& beforeFindings)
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
    const auto hook = [&](std::uint64_t read) { return !m_progress || m_progress(read, m_report.bytes); };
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
                QStringLiteral("%1 not read: together with those before, %2 past %3 bytes, more than %4 times "
                               "the package's size, as a zip bomb does")
                    .arg(rest == 0 ? QStringLiteral("this entry is")
                                   : QStringLiteral("this entry and the %1 after it are").arg(number(rest)),
                         rest == 0 ? QStringLiteral("it expands") : QStringLiteral("they expand"), number(budget),
                         number(mostExpansion)));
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
        if (m_progress && !m_progress(m_done, m_report.bytes))
            return false;
    }
    return finished;
}

// False when the progress hook stopped the reading. verified: the entry's check as
// VerifyEntries found it, where it was read there.
bool Checker::readEntry(std::uint64_t index, const std::uint8_t* verified)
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
                QStringLiteral("its data overlap those of %1%2, as an overlapping zip bomb is built; none is read")
                    .arg(quoted(m_names[static_cast<std::size_t>(overlapped)].toString()),
                         others == 0 ? QString()
                                     : QStringLiteral(", as do those of %1 other %2")
                                           .arg(number(others),
                                                others == 1 ? QStringLiteral("entry") : QStringLiteral("entries"))));
        }
        return unreadable();
    }
    if (m_pastEnd.contains(index))
        return unreadable();
    if (!info.methodReadable) {
        add(Kind::UnreadableMethod, Severity::Problem, name, detail::unreadableMethod(info.method, info.encryption));
        return unreadable();
    }
    const std::uint64_t most = detail::mostOutput(info.method, info.compressedSize);
    if (info.sizeKnown && info.size > most) {
        add(Kind::Damaged, Severity::Problem, name,
            QStringLiteral("declares %1 bytes, more than %2 gives from %3 (a zip bomb, or a false size); not read")
                .arg(number(info.size), detail::methodName(info.method), number(info.compressedSize)));
        return unreadable();
    }

    ZipInput::EnEntryCheck check = ZipInput::EnEntrySound;
    if (document && document->readable && info.size <= PackageCheck::MaxDocumentBytes) {
        // Room for what it declares, so that growing does not take twice that.
        document->bytes.reserve(static_cast<std::size_t>(info.size));
        check = m_archive.ReadEntry(index, PackageCheck::MaxDocumentBytes, document->bytes);
        if (check == ZipInput::EnEntryStopped || (m_progress && !m_progress(m_done + info.size, m_report.bytes)))
            return false;
        if (check == ZipInput::EnEntrySound && !scanDocument(*document, m_done + info.size))
            return false;
    } else {
        const auto hook = [&](std::uint64_t read) { return !m_progress || m_progress(m_done + read, m_report.bytes); };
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
        add(Kind::UnreadableMethod, Severity::Problem, name, detail::unreadableMethod(info.method, info.encryption));
        return unreadable();
    }
    if (check != ZipInput::EnEntrySound) {
        add(Kind::Damaged, Severity::Problem, name, damage(check, info));
        return unreadable();
    }
    if (info.compressedSize > 0 && info.size / info.compressedSize > detail::deflateMostExpansion)
        add(Kind::Expansion, Severity::Warning, name,
            QStringLiteral("expands %1 times (%2 bytes from %3), more than deflate can: a reader needs that much room")
                .arg(number(info.size / info.compressedSize), number(info.size), number(info.compressedSize)));
    return true;
}

bool Checker::stopAsked(std::uint64_t done)
{
    return ZipOutput::IsCancelled() || (m_progress && !m_progress(done, m_report.bytes));
}

// The document as XML, and what the reading operations would take from it, as soon
// as its entry is read, so that its bytes are held no longer. False when stopped.
bool Checker::scanDocument(DocumentRead& read, std::uint64_t done)
{
    QByteArray bytes = read.view();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const std::optional<QString> problem = detail::documentProblem(buffer, [&] { return stopAsked(done); });
    if (!problem)
        return false;
    PackageCheck::Document& document = read.document;
    document.state = problem->isEmpty() ? DocumentState::WellFormed : DocumentState::NotWellFormed;
    document.detail = problem->toStdWString();
    buffer.seek(0);
    try {
        if (&read == &m_documents[0])
            detail::scanCategoryGuid(buffer, m_report.categoryGuid);
        else
            detail::scanAppInfo(buffer, {&m_report.projectAppName, &m_report.projectAppVersion,
                                         &m_report.componentEditorVersion});
    } catch (const std::exception&) {
        // What was found stays, as for the reading operations.
    }
    buffer.close();
    std::string().swap(read.bytes);
    read.scanned = true;
    return !stopAsked(done);
}

void Checker::checkDocuments()
{
    for (DocumentRead& read : m_documents) {
        PackageCheck::Document& document = read.document;
        const QString name = QString::fromStdWString(document.name);
        if (!read.found) {
            document.state = DocumentState::Missing;
            add(Kind::MissingDocument, Severity::Problem, name, QStringLiteral("missing"));
        } else if (!read.readable || !read.scanned) {
            document.state = DocumentState::Unreadable;
            if (document.detail.empty())
                document.detail = L"its entry does not read or extract (see above)";
            add(Kind::UnreadableDocument, Severity::Problem, name,
                QStringLiteral("unreadable: ") + QString::fromStdWString(document.detail));
        } else if (document.state == DocumentState::NotWellFormed) {
            add(Kind::MalformedDocument, Severity::Problem, name,
                QStringLiteral("not well-formed: ") + QString::fromStdWString(document.detail));
        }
        m_report.documents.push_back(document);
    }

    // Nothing where a well-formed document names none of it is a problem of its own.
    const PackageCheck::Document& family = m_documents[0].document;
    if (m_documents[0].scanned && m_report.categoryGuid.empty() && family.state == DocumentState::WellFormed)
        add(Kind::NoCategory, Severity::Problem, QString::fromStdWString(family.name),
            QStringLiteral("no category element with a GUID"));
    const PackageCheck::Document& editor = m_documents[1].document;
    if (m_documents[1].scanned && m_report.projectAppName.empty() && m_report.projectAppVersion.empty()
        && m_report.componentEditorVersion.empty() && editor.state == DocumentState::WellFormed)
        add(Kind::NoAppInfo, Severity::Problem, QString::fromStdWString(editor.name),
            QStringLiteral("names no ProjectAppName, ProjectAppVersion or ComponentEditorVersion"));
}

} // namespace

PackageCheck::Report PackageCheck::Check(const std::wstring& packagePath, const Progress& progress)
{
    Checker checker(QString::fromStdWString(packagePath), progress);
    return checker.run();
}

std::wstring PackageCheck::ArchiveProblem(const std::wstring& packagePath)
{
    try {
        const QString path = QString::fromStdWString(packagePath);
        ZipInput archive;
        return archiveProblem(path, archive).toStdWString();
    } catch (const std::exception&) {
        return L"cannot be read";
    }
}

std::wstring PackageCheck::DocumentProblem(const std::wstring& documentPath)
{
    try {
        QFile file(QString::fromStdWString(documentPath));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot be read: %1").arg(file.errorString()).toStdWString();
        return detail::documentProblem(file, [] { return ZipOutput::IsCancelled(); })
            .value_or(QStringLiteral("stopped before the end"))
            .toStdWString();
    } catch (const std::exception&) {
        return L"cannot be read";
    }
}

} // namespace orlabrix
