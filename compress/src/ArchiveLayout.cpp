#include "ArchiveLayout.h"

#include "CentralDirectory.h"
#include "InputArchive.h"
#include "Progress.h"
#include "ZipRecords.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orlabrix::detail {

namespace {

using Failure = ArchiveLayout::EnFailure;

struct ArchiveCloser
{
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
using OpenArchive = std::unique_ptr<zip_t, ArchiveCloser>;

zip_uint64_t entryCount(zip_t* zip)
{
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    return count < 0 ? 0 : static_cast<zip_uint64_t>(count);
}

// Where data of size bytes from offset end; the largest offset where that is past
// any file (a size of 2^64-1), so that it is never taken for an earlier one.
zip_uint64_t pastData(zip_uint64_t offset, zip_uint64_t size)
{
    return size > UINT64_MAX - offset ? UINT64_MAX : offset + size;
}

// A consistent archive: ZIP_CHECKCONS read each local header in turn, in one run
// each (fixed part, name, extra fields), as the last runs of the open.
bool placeFromHeaderRuns(zip_t* zip, const std::vector<ReadRun>& runs, std::vector<EntryPlacement>& entries)
{
    const zip_uint64_t count = entryCount(zip);
    if (runs.size() < count)
        return false;
    entries.assign(count, {});
    const std::size_t first = runs.size() - count;
    for (zip_uint64_t index = 0; index < count; ++index) {
        const ReadRun& run = runs[first + index];
        const char* name = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (!name || zip_stat_index(zip, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_COMP_SIZE)
            || run.length < 30 + std::strlen(name)) {
            entries.assign(count, {});
            return false;
        }
        EntryPlacement& place = entries[index];
        place.known = true;
        place.headerOffset = run.start;
        place.dataOffset = run.start + run.length;
        place.end = pastData(place.dataOffset, stat.comp_size);
    }
    return true;
}

// An inconsistent archive: each entry with data is opened raw and one byte read,
// so that libzip seeks to its local header and then to its data. An empty entry
// is not read at all and stays unplaced.
void placeByOpening(zip_t* zip, Recorder& recorder, std::vector<EntryPlacement>& entries)
{
    const std::vector<ReadRun>& runs = recorder.runs;
    const zip_uint64_t count = entryCount(zip);
    entries.assign(count, {});
    for (zip_uint64_t index = 0; index < count && !recorder.stop(); ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_COMP_SIZE) || stat.comp_size == 0)
            continue;
        const std::size_t before = runs.size();
        zip_file_t* entry = zip_fopen_index(zip, index, ZIP_FL_COMPRESSED | ZIP_FL_ENCRYPTED);
        if (!entry)
            continue;
        char byte = 0;
        const zip_int64_t got = zip_fread(entry, &byte, 1);
        zip_fclose(entry);
        if (got != 1 || runs.size() < before + 2)
            continue;
        EntryPlacement& place = entries[index];
        place.headerOffset = runs[before].start;
        place.dataOffset = runs.back().start;
        if (place.dataOffset < place.headerOffset + 30)
            continue;
        place.end = pastData(place.dataOffset, stat.comp_size);
        place.known = true;
    }
}

void putLittleEndian(std::array<unsigned char, 24>& bytes, std::size_t at, zip_uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// Reads through source, which libzip keeps open and seeks before each read of its own.
ReadExactly readerOf(zip_source_t* source)
{
    return [source](std::uint64_t offset, void* data, std::size_t length) {
        return zip_source_seek(source, static_cast<zip_int64_t>(offset), SEEK_SET) == 0
               && zip_source_read(source, data, length) == static_cast<zip_int64_t>(length);
    };
}

// Reads the file open as handle.
ReadExactly readerOf(qintptr handle)
{
    return [handle](std::uint64_t offset, void* data, std::size_t length) {
        return readAt(handle, offset, data, length) == static_cast<std::int64_t>(length);
    };
}

// Reads the file through source in windows, so that local headers (or data
// descriptors) that follow one another cost one read for many.
class HeaderWindow
{
public:
    HeaderWindow(zip_source_t* source, zip_uint64_t fileSize) : m_source(source), m_fileSize(fileSize) {}

    // length bytes from offset, or nullptr where the file ends before (or a read fails).
    const unsigned char* get(zip_uint64_t offset, std::size_t length)
    {
        if (offset > m_fileSize || length > m_fileSize - offset)
            return nullptr;
        if (offset >= m_at && offset - m_at + length <= m_held)
            return m_bytes.data() + (offset - m_at);
        // The longest header, fixed part, name and extra fields, fits.
        m_bytes.resize(localHeaderLength + 2 * 0xffff + 0x10000);
        m_at = offset;
        m_held = static_cast<std::size_t>(std::min<zip_uint64_t>(m_bytes.size(), m_fileSize - offset));
        if (zip_source_seek(m_source, static_cast<zip_int64_t>(offset), SEEK_SET) < 0
            || zip_source_read(m_source, m_bytes.data(), m_held) != static_cast<zip_int64_t>(m_held)) {
            m_held = 0;
            return nullptr;
        }
        return length <= m_held ? m_bytes.data() : nullptr;
    }

private:
    zip_source_t* m_source;
    zip_uint64_t m_fileSize;
    std::vector<unsigned char> m_bytes;
    zip_uint64_t m_at = 0;
    std::size_t m_held = 0;
};

// A data descriptor may follow an entry's data: its CRC and sizes, in 4 or 8 bytes
// each, with or without a signature. The bytes after the data are compared with
// each form, built from what the central directory says.
zip_uint64_t descriptorLength(HeaderWindow& window, const zip_stat_t& stat, zip_uint64_t at, zip_uint64_t fileSize)
{
    constexpr std::size_t longest = 24;
    const zip_uint64_t available = fileSize > at ? std::min<zip_uint64_t>(fileSize - at, longest) : 0;
    const unsigned char* found = available < 12 ? nullptr : window.get(at, static_cast<std::size_t>(available));
    // Every form starts with the signature or the CRC: most entries are told by that.
    if (!found || (!hasSignature(found, dataDescriptorSignature) && littleEndian(found, 4) != stat.crc))
        return 0;
    for (const bool signature : {true, false}) {
        for (const int width : {4, 8}) {
            std::array<unsigned char, longest> expected{};
            std::size_t length = 0;
            if (signature) {
                std::memcpy(expected.data(), dataDescriptorSignature, 4);
                length = 4;
            }
            putLittleEndian(expected, length, stat.crc, 4);
            putLittleEndian(expected, length + 4, stat.comp_size, width);
            putLittleEndian(expected, length + 4 + static_cast<std::size_t>(width), stat.size, width);
            length += 4 + 2 * static_cast<std::size_t>(width);
            if (length <= available && std::memcmp(found, expected.data(), length) == 0)
                return length;
        }
    }
    return 0;
}

// Read from the recorder's own source, which libzip keeps open and seeks before
// each read of its own; a window at a time, as the entries' ends follow one another.
void addDescriptors(zip_t* zip, Recorder& recorder, ArchiveLayout& layout)
{
    HeaderWindow window(recorder.inner, layout.fileSize);
    for (zip_uint64_t index = 0; index < layout.entries.size() && !recorder.stop(); ++index) {
        EntryPlacement& place = layout.entries[index];
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (!place.known || zip_stat_index(zip, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_CRC))
            continue;
        place.end += descriptorLength(window, stat, place.end, layout.fileSize);
    }
}

// ZIP_CHECKCONS also refuses what does no reader harm (a version needed that is
// higher in the local header; Info-ZIP writing to a pipe gives the size but no CRC
// before a data descriptor), and stops at the first entry it refuses. So where it
// refuses, the fields that make a reader of local headers see another entry are
// compared at the offset libzip read each header from: name, method, and CRC and
// sizes as far as the local header gives them (all of them without a data
// descriptor, those not 0 with one).
bool localHeaderAgrees(zip_t* zip, zip_source_t* source, zip_uint64_t index, zip_uint64_t offset)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    const char* name = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
    if (!name || zip_stat_index(zip, index, 0, &stat) != 0)
        return true;
    const std::size_t nameLength = std::strlen(name);
    std::vector<unsigned char> header(30 + nameLength);
    if (zip_source_seek(source, static_cast<zip_int64_t>(offset), SEEK_SET) < 0
        || zip_source_read(source, header.data(), header.size()) != static_cast<zip_int64_t>(header.size()))
        return false;
    if (!hasSignature(header.data(), localHeaderSignature) || littleEndian(&header[26], 2) != nameLength
        || std::memcmp(&header[30], name, nameLength) != 0)
        return false;
    const std::uint64_t method = littleEndian(&header[8], 2);
    // libzip gives the method inside WinZip AES, whose headers say 99.
    if (method != stat.comp_method && !(method == 99 && stat.encryption_method != ZIP_EM_NONE))
        return false;
    const bool descriptor = (littleEndian(&header[6], 2) & 0x08) != 0;
    const auto agrees = [&](std::uint64_t local, zip_uint64_t central, bool mayOverflow) {
        if (descriptor && local == 0)
            return true;
        if (mayOverflow && local == 0xffffffffu)
            return true; // in the local Zip64 field, which libzip has compared
        return local == central;
    };
    return agrees(littleEndian(&header[14], 4), stat.crc, false)
           && agrees(littleEndian(&header[18], 4), stat.comp_size, true)
           && agrees(littleEndian(&header[22], 4), stat.size, true);
}

using HeaderFault = ArchiveLayout::LocalHeaderFault;

// Visits the records of the directory that the last end record names, as walkDirectory
// does, while they are libzip's entries of zip: by index and by name, where the name
// can be told from the record (always, where namesTold). True where every record was
// visited and they are as many as libzip's; false where they are not, visit gave
// false, or the caller stopped the reading.
bool walkBeside(zip_t* zip, Recorder& recorder, std::uint64_t fileSize, bool namesTold,
                const std::function<bool(std::size_t index, const DirectoryRecord& record)>& visit)
{
    const zip_uint64_t count = entryCount(zip);
    std::string name;
    std::size_t records = 0;
    const CentralDirectoryWalk walked =
        walkDirectory(fileSize, readerOf(recorder.inner), [&](std::size_t index, const DirectoryRecord& record) {
            records = index + 1;
            const char* libzipName = index < count ? zip_get_name(zip, index, ZIP_FL_ENC_RAW) : nullptr;
            if (recorder.stop() || !libzipName)
                return false;
            if (record.nameAsLibzipReads(name) ? name != libzipName : namesTold)
                return false;
            return visit(index, record);
        });
    return walked == CentralDirectoryWalk::Read && records == count;
}

// What is wrong with a local header's extra fields, if anything: each must lie
// within the extra length, and no kind may come twice, or readers take them apart
// otherwise.
bool extraFault(const unsigned char* extra, std::size_t length, HeaderFault::EnWhat& what)
{
    std::vector<std::uint64_t> kinds;
    for (std::size_t at = 0; at + 4 <= length;) {
        const std::uint64_t kind = littleEndian(extra + at, 2);
        const std::size_t fieldLength = littleEndian(extra + at + 2, 2);
        if (fieldLength > length - at - 4) {
            what = HeaderFault::EnExtraOverrun;
            return true;
        }
        if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) {
            what = HeaderFault::EnExtraTwice;
            return true;
        }
        kinds.push_back(kind);
        at += 4 + fieldLength;
    }
    return false;
}

// Every local header, read at the offset that the last end record's directory gives
// it, one window after the other: its extra fields, and where libzip's reading did not
// place the entry (an entry without data, or one libzip could not open), whether it
// names the entry as its central record does. Only where that directory is libzip's.
void checkLocalHeaders(zip_t* zip, Recorder& recorder, ArchiveLayout& layout)
{
    HeaderWindow window(recorder.inner, layout.fileSize);
    std::vector<HeaderFault> faults;
    std::vector<std::uint64_t> disagreeing;
    const bool walked =
        walkBeside(zip, recorder, layout.fileSize, false, [&](std::size_t index, const DirectoryRecord& record) {
            std::uint64_t offset = 0;
            if (!record.localHeaderOffset(offset))
                return true;
            const bool placed = index < layout.entries.size() && layout.entries[index].known;
            const unsigned char* fixed = window.get(offset, localHeaderLength);
            if (!fixed || !hasSignature(fixed, localHeaderSignature)) {
                if (!placed)
                    disagreeing.push_back(index);
                return true;
            }
            const std::size_t nameLength = littleEndian(fixed + 26, 2);
            const std::size_t extraLength = littleEndian(fixed + 28, 2);
            const unsigned char* header = window.get(offset, localHeaderLength + nameLength + extraLength);
            HeaderFault::EnWhat what = HeaderFault::EnPastEnd;
            if (!header || extraFault(header + localHeaderLength + nameLength, extraLength, what))
                faults.push_back({index, what});
            // libzip compared the placed ones; the others are compared here by name and
            // method, and by CRC and sizes where no data descriptor follows.
            if (placed || !header)
                return true;
            const bool descriptor = (littleEndian(header + 6, 2) & 0x0008) != 0;
            const bool agrees = nameLength == record.nameLength()
                                && std::memcmp(header + localHeaderLength, record.name(), nameLength) == 0
                                && littleEndian(header + 8, 2) == littleEndian(record.bytes + 10, 2)
                                && (descriptor || std::memcmp(header + 14, record.bytes + 16, 12) == 0);
            if (!agrees)
                disagreeing.push_back(index);
            return true;
        });
    if (!walked)
        return;
    layout.localHeaderFaults = std::move(faults);
    if (!disagreeing.empty()) {
        layout.headersAgree = false;
        layout.disagreeingEntries.insert(layout.disagreeingEntries.end(), disagreeing.begin(), disagreeing.end());
        std::sort(layout.disagreeingEntries.begin(), layout.disagreeingEntries.end());
        layout.disagreeingEntries.erase(std::unique(layout.disagreeingEntries.begin(), layout.disagreeingEntries.end()),
                                        layout.disagreeingEntries.end());
    }
}

// Extra fields that fill their length exactly, each kind once, and none that makes
// libzip read a name, sizes, an offset or a method from them.
bool plainExtra(const unsigned char* extra, std::size_t length)
{
    std::array<std::uint64_t, 16> kinds{};
    std::size_t count = 0;
    std::size_t at = 0;
    while (at + 4 <= length) {
        const std::uint64_t kind = littleEndian(extra + at, 2);
        const std::size_t fieldLength = littleEndian(extra + at + 2, 2);
        if (fieldLength > length - at - 4 || kind == 0x0001 || kind == 0x7075 || kind == 0x9901 || count == kinds.size()
            || std::find(kinds.begin(), kinds.begin() + count, kind) != kinds.begin() + count)
            return false;
        kinds[count++] = kind;
        at += 4 + fieldLength;
    }
    return at == length;
}

// An archive opened without ZIP_CHECKCONS whose every local header that check would
// compare is, in what it compares, the very bytes of its central record (version
// needed no higher, same flags, no encryption), with well-formed extra fields, and
// every entry's data before the central directory: then the check would have taken
// it, and read each local header as one run. Places every entry as those runs would,
// one window after the other; false, with nothing placed, where any of it does not
// hold, so that the check itself decides.
bool placePlainHeaders(zip_t* zip, Recorder& recorder, ArchiveLayout& layout)
{
    // As many entries as the end record gives: libzip reads on where it gives fewer.
    std::uint64_t directoryOffset = 0;
    std::uint64_t stated = 0;
    if (!endRecordsInPlace(layout.fileSize, readerOf(recorder.inner), directoryOffset, stated)
        || stated != entryCount(zip))
        return false;
    std::vector<EntryPlacement> entries(entryCount(zip));
    HeaderWindow window(recorder.inner, layout.fileSize);
    const bool walked =
        walkBeside(zip, recorder, layout.fileSize, true, [&](std::size_t index, const DirectoryRecord& record) {
            const auto* central = reinterpret_cast<const unsigned char*>(record.bytes);
            const std::uint64_t offset = littleEndian(central + 42, 4);
            const std::uint64_t compressed = littleEndian(central + 20, 4);
            const std::size_t nameLength = record.nameLength();
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (offset == 0xffffffffu || compressed == 0xffffffffu || littleEndian(central + 24, 4) == 0xffffffffu
                || (littleEndian(central + 8, 2) & 0x0001) != 0 || littleEndian(central + 10, 2) == 99
                || !plainExtra(reinterpret_cast<const unsigned char*>(record.extra()), record.extraLength())
                || offset > directoryOffset || directoryOffset - offset < localHeaderLength + nameLength + compressed
                || zip_stat_index(zip, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_COMP_SIZE)
                || stat.comp_size != compressed)
                return false;
            const unsigned char* fixed = window.get(offset, localHeaderLength);
            // Flags, method, time and date (8 bytes), then CRC and both sizes (12).
            if (!fixed || !hasSignature(fixed, localHeaderSignature) || littleEndian(fixed + 26, 2) != nameLength
                || littleEndian(fixed + 4, 2) > littleEndian(central + 6, 2)
                || std::memcmp(fixed + 6, central + 8, 8) != 0 || std::memcmp(fixed + 14, central + 16, 12) != 0)
                return false;
            const std::size_t extraLength = littleEndian(fixed + 28, 2);
            const std::size_t headerLength = localHeaderLength + nameLength + extraLength;
            const unsigned char* header =
                directoryOffset - offset - compressed < headerLength ? nullptr : window.get(offset, headerLength);
            if (!header || std::memcmp(header + localHeaderLength, record.name(), nameLength) != 0
                || !plainExtra(header + localHeaderLength + nameLength, extraLength))
                return false;
            EntryPlacement& place = entries[index];
            place = {true, offset, offset + headerLength, pastData(offset + headerLength, stat.comp_size)};
            // As addDescriptors, through the same window: the data end where the next header starts.
            if (stat.valid & ZIP_STAT_CRC)
                place.end += descriptorLength(window, stat, place.end, layout.fileSize);
            return true;
        });
    if (!walked)
        return false;
    layout.entries = std::move(entries);
    return true;
}

// Whether zip holds the entries of the directory that the last end record names:
// as many, by name, CRC and sizes (where the fixed part gives them). True where the
// file cannot be read to tell.
bool readsDirectory(zip_t* zip, std::uint64_t fileSize, const ReadExactly& read)
{
    const zip_uint64_t count = entryCount(zip);
    std::string name;
    std::size_t records = 0;
    bool same = true;
    const CentralDirectoryWalk walked =
        walkDirectory(fileSize, read, [&](std::size_t index, const DirectoryRecord& record) {
            records = index + 1;
            const char* libzipName = index < count ? zip_get_name(zip, index, ZIP_FL_ENC_RAW) : nullptr;
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (!libzipName || (record.nameAsLibzipReads(name) && name != libzipName)
                || zip_stat_index(zip, index, ZIP_FL_UNCHANGED, &stat) != 0) {
                same = false;
                return false;
            }
            const auto differs = [&](int at, zip_uint64_t value, zip_uint64_t valid) {
                const std::uint64_t stated = littleEndian(record.bytes + at, 4);
                return (stat.valid & valid) && stated != 0xffffffffu && stated != value;
            };
            same = !differs(16, stat.crc, ZIP_STAT_CRC) && !differs(20, stat.comp_size, ZIP_STAT_COMP_SIZE)
                   && !differs(24, stat.size, ZIP_STAT_SIZE);
            return same;
        });
    if (walked == CentralDirectoryWalk::ReadError)
        return true;
    return same && walked == CentralDirectoryWalk::Read && records == count;
}

} // namespace

namespace {

// The layout of the archive at file's path. Where kept is given and the layout was
// read, the archive that libzip opened last for it goes there, with the recorder it
// reads through.
bool layOut(ArchiveFile& file, bool first, ArchiveLayout& layout, LaidOutArchive* kept)
{
    std::function<bool()> keepGoing;
    keepGoing.swap(layout.keepGoing);
    layout = ArchiveLayout();
    // The layout as found, or only the failure and the file's size.
    const auto done = [&](Failure failure, RecorderHandle& recorder, OpenArchive& zip, bool headersToCheck) {
        if (failure == Failure::EnLaidOut && zip && !recorder->stopped && headersToCheck)
            checkLocalHeaders(zip.get(), *recorder, layout);
        const Failure why = recorder->stopped ? Failure::EnStopped : failure;
        if (why != Failure::EnLaidOut) {
            const std::uint64_t fileSize = layout.fileSize;
            layout = ArchiveLayout();
            layout.fileSize = fileSize;
        }
        layout.failure = why;
        layout.keepGoing.swap(keepGoing);
        if (kept && zip && why == Failure::EnLaidOut) {
            recorder->passOn();
            kept->zip = zip.release();
            kept->file = file;
            kept->recorder = std::move(recorder);
        }
        return why == Failure::EnLaidOut;
    };
    int errorCode = ZIP_ER_OK;
    Failure failure = Failure::EnLaidOut;
    bool openedBefore = false;
    // The consistency check reads every local header one after the other, which costs
    // as much as the open itself: an archive whose headers can be seen to pass it is
    // opened without it. What is seen here has no faults and no disagreeing headers.
    {
        RecorderHandle plain(new Recorder(keepGoing));
        OpenArchive zip(openRecorded(file, first, *plain, ZIP_RDONLY, errorCode, failure));
        layout.fileSize = plain->size;
        if (zip && placePlainHeaders(zip.get(), *plain, layout))
            return done(Failure::EnLaidOut, plain, zip, false);
        if (plain->stopped)
            return done(failure, plain, zip, false);
        if (zip)
            openedBefore = true;
        layout.entries = {};
    }
    RecorderHandle recorder(new Recorder(keepGoing));
    OpenArchive zip(
        openRecorded(file, first && !openedBefore, *recorder, ZIP_RDONLY | ZIP_CHECKCONS, errorCode, failure));
    layout.fileSize = recorder->size;
    if (zip) {
        if (placeFromHeaderRuns(zip.get(), recorder->runs, layout.entries))
            addDescriptors(zip.get(), *recorder, layout);
        return done(Failure::EnLaidOut, recorder, zip, true);
    }
    // ZIP_ER_EXISTS: every header agreed, but ZIP_CHECKCONS also refuses two entries
    // of one name, once it has read them all. The others: it refused a local header
    // (or data running into the central directory), or found a header running past
    // the end of the file (ZIP_ER_EOF). Any other error is the file's or the
    // system's, not the archive's.
    const bool agreed = errorCode == ZIP_ER_EXISTS;
    if (recorder->stopped
        || (!agreed && errorCode != ZIP_ER_INCONS && errorCode != ZIP_ER_NOZIP && errorCode != ZIP_ER_EOF)) {
        done(failure, recorder, zip, true);
        layout.openedBefore =
            openedBefore && (layout.failure == Failure::EnCannotOpen || layout.failure == Failure::EnChanged);
        return false;
    }
    // The file as the first open found it, not any file that took its path since.
    RecorderHandle again(new Recorder(keepGoing));
    OpenArchive plain(openRecorded(file, false, *again, ZIP_RDONLY, errorCode, failure));
    if (!plain) {
        done(failure, again, plain, true);
        layout.openedBefore = layout.failure == Failure::EnCannotOpen || layout.failure == Failure::EnChanged;
        return false;
    }
    if (agreed) {
        if (placeFromHeaderRuns(plain.get(), recorder->runs, layout.entries))
            addDescriptors(plain.get(), *again, layout);
        return done(Failure::EnLaidOut, again, plain, true);
    }
    placeByOpening(plain.get(), *again, layout.entries);
    for (std::size_t index = 0; index < layout.entries.size() && !again->stop(); ++index) {
        const EntryPlacement& place = layout.entries[index];
        if (place.known && !localHeaderAgrees(plain.get(), again->inner, index, place.headerOffset)) {
            layout.headersAgree = false;
            layout.disagreeingEntries.push_back(index);
        }
    }
    addDescriptors(plain.get(), *again, layout);
    return done(Failure::EnLaidOut, again, plain, true);
}

} // namespace

bool readArchiveLayout(const ArchiveFile& file, ArchiveLayout& layout)
{
    ArchiveFile again = file;
    return layOut(again, false, layout, nullptr);
}

bool openLaidOut(const QString& path, ArchiveLayout& layout, LaidOutArchive& opened)
{
    ArchiveFile file{path, FileIdentity(), -1};
    opened = LaidOutArchive();
    if (!layOut(file, true, layout, &opened) || !opened.zip)
        return false;
    // Of several end records, the consistency check may take another directory than
    // a plain open does: the archive is then opened again as OpenZipFile opens it.
    if (endRecordSignatures(static_cast<std::uint64_t>(opened.file.identity.size), readerOf(opened.file.handle)) <= 1)
        return true;
    ArchiveFile again;
    zip_t* plain = reopenArchive(opened.file, again);
    zip_discard(opened.zip);
    opened = LaidOutArchive();
    if (!plain) {
        layout.entries = {};
        layout.disagreeingEntries = {};
        layout.localHeaderFaults = {};
        layout.failure = ArchiveLayout::EnChanged;
        layout.openedBefore = true;
        return false;
    }
    opened.zip = plain;
    opened.file = again;
    return true;
}

bool readsLastDirectory(const ArchiveFile& file)
{
    const auto size = static_cast<std::uint64_t>(file.identity.size);
    const ReadExactly read = readerOf(file.handle);
    if (endRecordSignatures(size, read) <= 1)
        return true;
    // Opened as OpenZipFile opens it: the consistency check may take another directory.
    ArchiveFile again;
    zip_t* zip = reopenArchive(file, again);
    if (!zip)
        return true;
    const bool same = readsDirectory(zip, size, read);
    zip_discard(zip);
    return same;
}

} // namespace orlabrix::detail
