#include <orlabrix/ZipOutput.h>

#include "ArchivePath.h"
#include "EntryExtraction.h"
#include "EntryTime.h"
#include "ArchiveTarget.h"
#include "files/FileFlush.h"
#include "files/FileIdentity.h"
#include "InputArchive.h"
#include "files/PrivateFile.h"
#include "Progress.h"
#include "StoredEntrySource.h"

#include <zip.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

namespace orlabrix {

namespace {

// libzip writes no file at all for an archive without entries, so the one record
// such an archive consists of (the end of central directory, all counts zero, then
// the archive comment's length and bytes) is written here.
constexpr char emptyArchive[20] = {'P', 'K', 5, 6};

bool isUsableName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QChar(0));
}

bool writeEmptyArchive(const QString& path, const QByteArray& comment)
{
    QFile file(path);
    if (!detail::openNewPrivateFile(file))
        return false;
    QByteArray record(emptyArchive, sizeof emptyArchive);
    record.append(static_cast<char>(comment.size() & 0xff));
    record.append(static_cast<char>((comment.size() >> 8) & 0xff));
    record.append(comment);
    const bool written = file.write(record) == record.size() && file.flush() && detail::flushToDisk(file.handle());
    file.close();
    if (written && file.error() == QFileDevice::NoError)
        return true;
    QFile::remove(path);
    return false;
}

// Every path below folder, relative to it, hidden ones included; links are listed
// but not entered. False where a folder cannot be listed: QDir would give it as empty,
// and the archive would lose what it holds.
bool listTree(const QString& folder, const QString& prefix, QStringList& items)
{
    const QFileInfo self(folder);
    if (!self.isReadable() || !self.isExecutable())
        return false;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        const QString item = prefix + entry.fileName();
        items << item;
        if (entry.isDir() && !entry.isSymLink() && !listTree(entry.filePath(), item + QLatin1Char('/'), items))
            return false;
    }
    return true;
}

// The fields that libzip keeps to itself (ZIP64 sizes, Unicode name and comment)
// it writes anew as needed and refuses to be given.
bool isLibzipsOwnField(zip_uint16_t id)
{
    return id == 0x0001 || id == 0x7075 || id == 0x6375;
}

bool takeOverExtraFields(zip_t* from, zip_uint64_t fromIndex, zip_t* to, zip_uint64_t toIndex)
{
    for (const zip_flags_t where : {ZIP_FL_CENTRAL, ZIP_FL_LOCAL}) {
        const zip_int16_t count = zip_file_extra_fields_count(from, fromIndex, where);
        if (count < 0)
            return false;
        for (zip_uint16_t i = 0; i < static_cast<zip_uint16_t>(count); ++i) {
            zip_uint16_t id = 0;
            zip_uint16_t length = 0;
            const zip_uint8_t* data = zip_file_extra_field_get(from, fromIndex, i, &id, &length, where);
            if (!data)
                return false;
            if (!isLibzipsOwnField(id)
                && zip_file_extra_field_set(to, toIndex, id, ZIP_EXTRA_FIELD_NEW, data, length, where) != 0)
                return false;
        }
    }
    return true;
}

// An entry name as libzip takes it, with the flag that tells it how to mark it.
struct StoredName
{
    QByteArray bytes;
    zip_flags_t flags = ZIP_FL_ENC_UTF_8;
};

} // namespace

struct ZipOutput::Archive
{
    std::unique_ptr<detail::ArchiveTarget> target; // outlives zip, which writes into it
    zip_t* zip = nullptr;
    QString path;
    bool spoilt = false;

    // The archive that unchanged entries come from, as linked, and its entries by
    // name (the first of several of one name, as ZipInput finds them): the hash of
    // each name beside its index, sorted by both, so that a million entries cost 16
    // bytes each; a name is decoded again only to confirm a match.
    const ZipInput* sourceOwner = nullptr;
    ZipInput::Archive* source = nullptr;
    std::uint64_t sourceSerial = 0;
    std::vector<std::pair<std::size_t, zip_uint64_t>> sourceNames;
    // The owner still holds that very archive (not one opened since at its address),
    // and its file is as it was opened.
    static bool stillHolds(const ZipInput* owner, const ZipInput::Archive* archive, std::uint64_t serial)
    {
        const ZipInput::Archive* now = owner->m_archive.get();
        return now == archive && now->serial == serial && detail::isUnchanged(now->file);
    }
    // The sources of the copies, one for each archive linked in turn that copies were
    // made from: each is read when this archive is written, so each must still hold.
    struct Copies
    {
        const ZipInput* owner;
        ZipInput::Archive* archive;
        std::uint64_t serial;
        detail::StoredEntries entries;

        Copies(const ZipInput* from, ZipInput::Archive* input, zip_t* into)
            : owner(from), archive(input), serial(input->serial), entries(into, input->zip)
        {}
        bool holds() const { return stillHolds(owner, archive, serial); }
    };
    std::deque<Copies> copies;
    QByteArray archiveComment; // as stored in the source

    Archive(std::unique_ptr<detail::ArchiveTarget> file, zip_t* opened, QString at)
        : target(std::move(file)), zip(opened), path(std::move(at))
    {}
    ~Archive()
    {
        if (zip)
            zip_discard(zip);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool link(const ZipInput& owner, ZipInput::Archive& input);
    bool linkHolds() const
    {
        const bool linked = !sourceOwner || stillHolds(sourceOwner, source, sourceSerial);
        return linked && std::all_of(copies.begin(), copies.end(), [](const Copies& from) { return from.holds(); });
    }
    const zip_uint64_t* sourceEntry(const QString& name) const;
    StoredName storedName(const QString& name) const;

    // All return false and spoil the archive when anything is refused.
    bool addFile(const QString& filePath, const QString& name);
    bool addFolder(const QString& folderPath, const QString& name);
    bool addCopy(zip_uint64_t index, const QString& name);
    bool takeOver(zip_uint64_t from, zip_int64_t to);
    bool setTime(zip_int64_t index, const QFileInfo& info);

    bool fail()
    {
        spoilt = true;
        return false;
    }
};

// False when the source's archive comment cannot be carried: libzip writes only
// comments that it takes as text (not one in a code page, nor one with a NUL).
bool ZipOutput::Archive::link(const ZipInput& owner, ZipInput::Archive& input)
{
    int length = 0;
    const char* stored = zip_get_archive_comment(input.zip, &length, ZIP_FL_ENC_RAW);
    const QByteArray carried = stored && length > 0 ? QByteArray(stored, length) : QByteArray();
    if (zip_set_archive_comment(zip, carried.isEmpty() ? nullptr : carried.constData(),
                                static_cast<zip_uint16_t>(carried.size()))
        != 0)
        return false;
    archiveComment = carried;
    sourceOwner = &owner;
    source = &input;
    sourceSerial = input.serial;
    const zip_uint64_t count = input.entryCount();
    sourceNames.clear();
    sourceNames.reserve(count);
    for (zip_uint64_t index = 0; index < count; ++index)
        sourceNames.emplace_back(qHash(detail::entryName(input.zip, index)), index);
    std::sort(sourceNames.begin(), sourceNames.end());
    return true;
}

const zip_uint64_t* ZipOutput::Archive::sourceEntry(const QString& name) const
{
    const std::size_t hash = qHash(name);
    for (auto it = std::lower_bound(sourceNames.begin(), sourceNames.end(), std::make_pair(hash, zip_uint64_t{0}));
         it != sourceNames.end() && it->first == hash; ++it) {
        if (detail::entryName(source->zip, it->second) == name)
            return &it->second;
    }
    return nullptr;
}

// A name that the source archive holds keeps the bytes it is stored with there
// (a legacy code page name stays in its code page); any other is written as UTF-8.
StoredName ZipOutput::Archive::storedName(const QString& name) const
{
    if (const zip_uint64_t* index = sourceEntry(name)) {
        if (const char* raw = zip_get_name(source->zip, *index, ZIP_FL_ENC_RAW))
            return {QByteArray(raw), ZIP_FL_ENC_GUESS};
    }
    return {name.toUtf8(), ZIP_FL_ENC_UTF_8};
}

// The source entry's time, attributes, comment and extra fields go to the new entry.
// NOLINTNEXTLINE(readability-make-member-function-const): it changes the archive, through its handle
bool ZipOutput::Archive::takeOver(zip_uint64_t from, zip_int64_t to)
{
    const auto index = static_cast<zip_uint64_t>(to);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(source->zip, from, 0, &stat) != 0)
        return false;
    // libzip gives the stored DOS date and time only as read through local time, and
    // writes them back through local time: a time that names a moment of local time
    // comes back as stored; one that names none (the hour skipped in spring, month or
    // day 0) comes back as the moment libzip read it as.
    if ((stat.valid & ZIP_STAT_MTIME) && zip_file_set_mtime(zip, index, detail::writableTime(stat.mtime), 0) != 0)
        return false;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(source->zip, from, 0, &system, &attributes) != 0
        || zip_file_set_external_attributes(zip, index, 0, system, attributes) != 0)
        return false;
    zip_uint32_t length = 0;
    const char* comment = zip_file_get_comment(source->zip, from, &length, ZIP_FL_ENC_RAW);
    if (comment && length > 0 && length <= 0xffff
        && zip_file_set_comment(zip, index, comment, static_cast<zip_uint16_t>(length), ZIP_FL_ENC_GUESS) != 0)
        return false;
    return takeOverExtraFields(source->zip, from, zip, index);
}

// The entry's compressed bytes as they stand in the source archive: nothing is
// compressed again. libzip would recompress a stored entry unless told its method.
bool ZipOutput::Archive::addCopy(zip_uint64_t index, const QString& name)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(source->zip, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_COMP_METHOD))
        return fail();
    if (copies.empty() || copies.back().owner != sourceOwner || copies.back().serial != sourceSerial)
        copies.emplace_back(sourceOwner, source, zip);
    zip_source_t* bytes = copies.back().entries.source(index);
    if (!bytes)
        return fail();
    const StoredName stored = storedName(name);
    const zip_int64_t added = zip_file_add(zip, stored.bytes.constData(), bytes, stored.flags);
    if (added < 0) {
        zip_source_free(bytes);
        return fail();
    }
    if (zip_set_file_compression(zip, static_cast<zip_uint64_t>(added), stat.comp_method, 0) != 0
        || !takeOver(index, added))
        return fail();
    return true;
}

bool ZipOutput::Archive::addFile(const QString& filePath, const QString& name)
{
    const QFileInfo info(filePath);
    if (!isUsableName(name) || name.endsWith(QLatin1Char('/')) || info.isSymLink() || !info.isFile())
        return fail();
    if (source) {
        // Only the very file that TakeAll wrote, untouched since, has the bytes of
        // its entry; a file of the same size and content but another history does
        // not count.
        const std::optional<detail::FileIdentity> identity = detail::fileIdentity(filePath);
        if (identity) {
            const detail::ExtractedFile* found = source->extracted.find(identity->device, identity->file);
            if (found && found->identity == *identity)
                return addCopy(found->index, name);
        }
    }
    // The source opens the file only when the archive is written, so thousands of
    // entries never hold thousands of open files.
    zip_source_t* bytes = zip_source_file(zip, detail::archivePathForLibzip(filePath).constData(), 0, -1);
    if (!bytes)
        return fail();
    const StoredName stored = storedName(name);
    const zip_int64_t added = zip_file_add(zip, stored.bytes.constData(), bytes, stored.flags);
    if (added < 0) {
        zip_source_free(bytes);
        return fail();
    }
    return setTime(added, info) || fail();
}

bool ZipOutput::Archive::addFolder(const QString& folderPath, const QString& name)
{
    const QFileInfo info(folderPath);
    if (!isUsableName(name) || info.isSymLink() || !info.isDir())
        return fail();
    const StoredName stored = storedName(name);
    const zip_int64_t index = zip_dir_add(zip, stored.bytes.constData(), stored.flags);
    if (index < 0)
        return fail();
    if (const zip_uint64_t* from = sourceEntry(name))
        return takeOver(*from, index) || fail();
    return setTime(index, info) || fail();
}

// libzip would take a file's time as it stands, and write one outside the format's
// range as a wrong date.
// NOLINTNEXTLINE(readability-make-member-function-const): it changes the archive, through its handle
bool ZipOutput::Archive::setTime(zip_int64_t index, const QFileInfo& info)
{
    const auto modified = static_cast<time_t>(info.lastModified().toSecsSinceEpoch());
    return zip_file_set_mtime(zip, static_cast<zip_uint64_t>(index), detail::writableTime(modified), 0) == 0;
}

ZipOutput::ZipOutput() = default;
ZipOutput::~ZipOutput() = default;

bool ZipOutput::OpenZipFile(const std::wstring& zipPath, EnZipOpenMode mode)
{
    m_archive.reset();
    m_complete = false;
    if (zipPath.empty() || mode != EnZipCreate)
        return false;
    const QString path = QString::fromStdWString(zipPath);
    const QFileInfo existing(path);
    if (existing.exists() || existing.isSymLink())
        return false;
    auto target = std::make_unique<detail::ArchiveTarget>(path);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = target->source(&error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_CREATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip) {
        if (source)
            zip_source_free(source);
        return false;
    }
    m_archive = std::make_unique<Archive>(std::move(target), zip, path);
    return true;
}

bool ZipOutput::CopyUnchangedEntriesFrom(const ZipInput& source)
{
    if (!m_archive || m_archive->spoilt)
        return false;
    // An entry that TakeAll passed over (a later one of a path it took), or one it
    // could not write back as stored, would be lost or renamed without a word.
    if (!source.m_archive || source.m_archive->shadowedEntries || !m_archive->link(source, *source.m_archive))
        return m_archive->fail();
    return true;
}

bool ZipOutput::PutFileEntry(const std::wstring& filePath, const std::wstring& entryName)
{
    if (!m_archive || m_archive->spoilt)
        return false;
    return m_archive->addFile(QString::fromStdWString(filePath), QString::fromStdWString(entryName));
}

bool ZipOutput::PutDirEntry(const std::wstring& folderPath, const std::wstring& entryName)
{
    if (!m_archive || m_archive->spoilt)
        return false;
    Archive& archive = *m_archive;
    const QString folder = QString::fromStdWString(folderPath);
    const QString name = QString::fromStdWString(entryName);
    const QFileInfo top(folder);
    if (!isUsableName(name) || name.endsWith(QLatin1Char('/')) || top.isSymLink() || !top.isDir())
        return archive.fail();

    QStringList items;
    if (!listTree(folder, QString(), items))
        return archive.fail();
    // Ordinal order puts a folder before everything inside it, though not always
    // right before it: "a-b" and "a.b" come between "a" and "a/b".
    std::sort(items.begin(), items.end());
    QSet<QString> holding; // the folders that something lies in
    for (const QString& item : std::as_const(items)) {
        const auto slash = item.lastIndexOf(QLatin1Char('/'));
        if (slash > 0)
            holding.insert(item.left(slash));
    }

    // A folder becomes an entry of its own when nothing else would keep it (it is
    // empty), or when the source archive held it as one.
    const auto wantsEntry = [&](const QString& folderName, bool empty) {
        return empty || archive.sourceEntry(folderName + QLatin1Char('/'));
    };
    if (wantsEntry(name, items.isEmpty()) && !archive.addFolder(folder, name + QLatin1Char('/')))
        return false;
    for (int i = 0; i < items.size(); ++i) {
        const QString& item = items.at(i);
        const QString path = folder + QLatin1Char('/') + item;
        const QString itemName = name + QLatin1Char('/') + item;
        const QFileInfo info(path);
        if (info.isSymLink())
            return archive.fail();
        if (info.isDir()) {
            if (wantsEntry(itemName, !holding.contains(item)) && !archive.addFolder(path, itemName + QLatin1Char('/')))
                return false;
        } else if (!archive.addFile(path, itemName)) {
            return false;
        }
    }
    return true;
}

void ZipOutput::CloseZipFile()
{
    m_complete = false;
    if (!m_archive)
        return;
    const std::unique_ptr<Archive> archive = std::move(m_archive);
    // Copies read from the source archive while this one is written, so it must
    // still be the one that was linked.
    if (archive->spoilt || !archive->linkHolds() || detail::isCancelled())
        return; // discarded with the object: nothing is written
    bool written = false;
    if (zip_get_num_entries(archive->zip, 0) == 0) {
        zip_discard(archive->zip);
        archive->zip = nullptr;
        written = writeEmptyArchive(archive->path, archive->archiveComment);
    } else {
        detail::observeWriting(archive->zip);
        // The target flushes the file to the disk before libzip counts it as
        // written; on failure libzip has rolled the target back (the file is gone)
        // and left the archive open, and the destructor discards it.
        if (zip_close(archive->zip) == 0) {
            archive->zip = nullptr;
            written = archive->target->isWritten();
        }
    }
    if (!written)
        return;
    // Copies were read while the archive was written: a source changed meanwhile
    // may have given other bytes than the ones extracted.
    if (!archive->linkHolds()) {
        QFile::remove(archive->path);
        return;
    }
    m_complete = true;
}

bool ZipOutput::IsComplete() const
{
    return m_complete;
}

} // namespace orlabrix
