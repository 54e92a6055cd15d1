#include <orlabrix/ZipInput.h>

#include "ArchiveExtraction.h"
#include "ArchiveFile.h"
#include "ArchiveLayout.h"
#include "ArchiveVerification.h"
#include "EntryExtraction.h"
#include "EntryName.h"
#include "EntryReading.h"

#include <zip.h>

#include <QString>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace orlabrix {

std::uint64_t detail::nextArchiveSerial()
{
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

ZipInput::ZipInput() = default;
ZipInput::~ZipInput() = default;

bool ZipInput::OpenZipFile(const std::wstring& zipPath)
{
    CloseZipFile();
    if (zipPath.empty())
        return false;
    // Opened by a handle of our own, so that TakeAll can open the very same file again.
    detail::ArchiveFile file;
    zip_t* zip = detail::openArchive(QString::fromStdWString(zipPath), file);
    if (!zip)
        return false;
    m_archive = std::make_unique<Archive>(zip);
    m_archive->file = file;
    return true;
}

// libzip's own lookup keys its index by names decoded with a guessed encoding, so
// the names are compared here as the zip format decodes them.
bool ZipInput::GoToEntry(const std::wstring& entryName, bool ignoreCase)
{
    if (!m_archive)
        return false;
    m_archive->current = -1;
    const QString wanted = QString::fromStdWString(entryName);
    if (wanted.isEmpty())
        return false;
    const zip_uint64_t count = m_archive->entryCount();
    zip_t* zip = m_archive->zip;
    const auto isMatch = [&](zip_uint64_t index, Qt::CaseSensitivity sensitivity) {
        return detail::entryName(zip, index).compare(wanted, sensitivity) == 0;
    };
    const auto found = [&](zip_uint64_t index) {
        m_archive->current = static_cast<zip_int64_t>(index);
        return true;
    };

    // Decoding every name costs more than the rest of a lookup in a large archive. An
    // ASCII name is stored as its own bytes whichever encoding an entry is marked
    // with, and no other bytes decode to it, so the stored bytes are compared first
    // and only an entry whose bytes match is decoded to make sure.
    const QByteArray bytes = wanted.toUtf8();
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii && !ignoreCase) {
        const auto length = static_cast<std::size_t>(bytes.size());
        for (zip_uint64_t index = 0; index < count; ++index) {
            const char* stored = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
            if (stored && std::strlen(stored) == length && std::memcmp(stored, bytes.constData(), length) == 0
                && isMatch(index, Qt::CaseSensitive))
                return found(index);
        }
        return false;
    }
    const Qt::CaseSensitivity sensitivity = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (zip_uint64_t index = 0; index < count; ++index) {
        if (isMatch(index, sensitivity))
            return found(index);
    }
    return false;
}

bool ZipInput::TakeCurrentEntry(const std::wstring& folder, const std::wstring& fileName)
{
    if (!m_archive || m_archive->current < 0)
        return false;
    const auto index = static_cast<zip_uint64_t>(m_archive->current);
    const QString relativePath =
        fileName.empty() ? detail::entryName(m_archive->zip, index) : QString::fromStdWString(fileName);
    return detail::extractEntry(m_archive->zip, index, QString::fromStdWString(folder), relativePath,
                                m_entrySizeLimit == 0 ? detail::noSizeLimit : m_entrySizeLimit);
}

bool ZipInput::TakeCurrentEntryAsScratch(const std::wstring& folder)
{
    if (!m_archive || m_archive->current < 0)
        return false;
    const auto index = static_cast<zip_uint64_t>(m_archive->current);
    std::optional<detail::FileIdentity> written;
    return detail::extractScratchEntry(m_archive->zip, index, QString::fromStdWString(folder),
                                       detail::entryName(m_archive->zip, index), written,
                                       m_entrySizeLimit == 0 ? detail::noSizeLimit : m_entrySizeLimit);
}

void ZipInput::SetEntrySizeLimit(std::uint64_t maxBytes)
{
    m_entrySizeLimit = maxBytes;
}

bool ZipInput::TakeAll(const std::wstring& folder)
{
    // The file is looked at before and after: one touched since it was opened may
    // give other bytes than the directory that was read from it promises.
    return m_archive && detail::isUnchanged(m_archive->file)
           && detail::takeAll(m_archive->zip, m_archive->file, QString::fromStdWString(folder), m_archive->extracted,
                              m_archive->shadowedEntries)
           && detail::isUnchanged(m_archive->file);
}

void ZipInput::CloseZipFile()
{
    m_archive.reset();
}

std::uint64_t ZipInput::GetEntryCount()
{
    return m_archive ? m_archive->entryCount() : 0;
}

bool ZipInput::GetEntryInfo(std::uint64_t index, EntryInfo& info)
{
    if (!m_archive || index >= m_archive->entryCount())
        return false;
    zip_t* zip = m_archive->zip;
    const char* raw = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (!raw || zip_stat_index(zip, index, 0, &stat) != 0)
        return false;
    // Most names are ASCII, decoded alike in every encoding: those cost no round trip
    // through UTF-8 to be told from a legacy name. Filled in place, so that a caller
    // asking for entry after entry reuses the room of the strings.
    const char* decoded = zip_get_name(zip, index, ZIP_FL_ENC_STRICT);
    const std::size_t length = std::strlen(raw);
    const bool ascii = std::all_of(raw, raw + length, [](char c) { return (c & 0x80) == 0; });
    const bool plain = ascii && decoded && std::strcmp(decoded, raw) == 0;
    info.storedName.assign(raw, length);
    info.isLink = detail::isStoredAsLink(zip, index);
    // Only a name that might climb out is taken apart. Looked at unit by unit: Qt's
    // search for a text costs more than the rest of a short name's facts.
    const auto mayClimb = [](const auto* name, std::size_t size) {
        return size == 0 || std::search_n(name, name + size, 2, '.') != name + size || name[0] == '/' || name[0] == '\\'
               || (size > 1 && name[1] == ':');
    };
    if (plain) {
        // Each byte one character: no QString is needed unless the name may climb out.
        const QLatin1String name(raw, static_cast<int>(length));
        info.legacyName = false;
        info.name.assign(raw, raw + length);
        info.isFolder = name.endsWith(QLatin1Char('/'));
        info.contained = !mayClimb(raw, length) || detail::isContainedEntryName(QString(name));
    } else {
        const QString name = detail::entryName(zip, index);
        info.legacyName = info.storedName != name.toUtf8().toStdString();
        info.name.resize(static_cast<std::size_t>(name.size()));
        info.name.resize(static_cast<std::size_t>(name.toWCharArray(info.name.data())));
        info.isFolder = name.endsWith(QLatin1Char('/'));
        info.contained =
            !mayClimb(name.utf16(), static_cast<std::size_t>(name.size())) || detail::isContainedEntryName(name);
    }
    info.sizeKnown = (stat.valid & ZIP_STAT_SIZE) != 0;
    info.size = info.sizeKnown ? stat.size : 0;
    info.compressedSize = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
    info.method = (stat.valid & ZIP_STAT_COMP_METHOD) ? stat.comp_method : 0;
    info.encryption = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) ? stat.encryption_method : 0;
    info.methodReadable = (stat.valid & ZIP_STAT_COMP_METHOD) && zip_compression_method_supported(stat.comp_method, 0)
                          && info.encryption == ZIP_EM_NONE;
    return true;
}

namespace {

ZipInput::EnEntryCheck checkOf(detail::ReadOutcome outcome)
{
    switch (outcome) {
    case detail::ReadOutcome::Complete:
        return ZipInput::EnEntrySound;
    case detail::ReadOutcome::CrcMismatch:
        return ZipInput::EnEntryCrcMismatch;
    case detail::ReadOutcome::Unsupported:
        return ZipInput::EnEntryUnsupported;
    case detail::ReadOutcome::TooLarge:
        return ZipInput::EnEntryTooLarge;
    case detail::ReadOutcome::LongerThanDeclared:
        return ZipInput::EnEntryLongerThanDeclared;
    case detail::ReadOutcome::ShorterThanDeclared:
        return ZipInput::EnEntryShorterThanDeclared;
    case detail::ReadOutcome::Refused:
    case detail::ReadOutcome::Cancelled:
        return ZipInput::EnEntryStopped;
    case detail::ReadOutcome::Damaged:
        break;
    }
    return ZipInput::EnEntryDamaged;
}

} // namespace

ZipInput::EnEntryCheck ZipInput::VerifyEntry(std::uint64_t index, std::uint64_t maxBytes)
{
    return VerifyEntry(index, maxBytes, ReadHook());
}

ZipInput::EnEntryCheck ZipInput::VerifyEntry(std::uint64_t index, std::uint64_t maxBytes, const ReadHook& hook)
{
    if (!m_archive || index >= m_archive->entryCount())
        return EnEntryMissing;
    std::uint64_t read = 0;
    const auto tell = [&](const char*, zip_uint64_t length) {
        read += length;
        return !hook || hook(read);
    };
    return checkOf(detail::readEntry(m_archive->zip, index, maxBytes == 0 ? detail::noSizeLimit : maxBytes, tell));
}

ZipInput::EnEntryCheck ZipInput::VerifyAllEntries(std::uint64_t& failedIndex)
{
    if (!m_archive)
        return EnEntryMissing;
    zip_uint64_t failed = 0;
    const EnEntryCheck check = checkOf(detail::verifyAll(m_archive->zip, m_archive->file, failed));
    if (check != EnEntrySound)
        failedIndex = failed;
    return check;
}

bool ZipInput::VerifyEntries(const std::vector<bool>& wanted, std::vector<std::uint8_t>& checks, const ReadHook& hook)
{
    if (!m_archive) {
        checks.assign(wanted.size(), static_cast<std::uint8_t>(EnEntryMissing));
        return false;
    }
    const detail::ReadProgress progress = [&hook](zip_uint64_t done) { return !hook || hook(done); };
    // Each outcome becomes its check in place: a million entries take a megabyte.
    const bool finished = detail::verifyEach(m_archive->zip, m_archive->file, wanted, checks, progress);
    const zip_uint64_t count = m_archive->entryCount();
    for (std::size_t index = 0; index < wanted.size(); ++index)
        checks[index] = static_cast<std::uint8_t>(wanted[index] && index >= count
                                                      ? EnEntryMissing
                                                      : checkOf(static_cast<detail::ReadOutcome>(checks[index])));
    return finished;
}

ZipInput::EnEntryCheck ZipInput::ReadEntry(std::uint64_t index, std::uint64_t maxBytes, std::string& bytes)
{
    bytes.clear();
    if (!m_archive || index >= m_archive->entryCount())
        return EnEntryMissing;
    const auto keep = [&](const char* data, zip_uint64_t length) {
        bytes.append(data, static_cast<std::size_t>(length));
        return true;
    };
    const EnEntryCheck check =
        checkOf(detail::readEntry(m_archive->zip, index, maxBytes == 0 ? detail::noSizeLimit : maxBytes, keep));
    if (check != EnEntrySound)
        std::string().swap(bytes);
    return check;
}

bool ZipInput::ReadsLastDirectory()
{
    return m_archive && detail::readsLastDirectory(m_archive->file);
}

} // namespace orlabrix
