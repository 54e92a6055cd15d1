#include <orlabrix/ZipOutput.h>

#include "ArchivePath.h"
#include "CarriedEntries.h"
#include "EntryTime.h"
#include "ArchiveTarget.h"
#include "files/FileFlush.h"
#include "files/FileIdentity.h"
#include "InputArchive.h"
#include "files/PrivateFile.h"
#include "Progress.h"
#include "SourceOpening.h"
#include "ZipInputAccess.h"

#include <zip.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <utility>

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

} // namespace

struct ZipOutput::Archive
{
    std::unique_ptr<detail::ArchiveTarget> target; // outlives zip, which writes into it
    zip_t* zip = nullptr;
    QString path;
    bool spoilt = false;
    // The archive linked last, whose TakeAll tells which files are still as extracted.
    ZipInputAccess::Archive* source = nullptr;
    detail::CarriedEntries carried;

    Archive(std::unique_ptr<detail::ArchiveTarget> file, zip_t* opened, QString at)
        : target(std::move(file)), zip(opened), path(std::move(at)), carried(opened)
    {}
    ~Archive()
    {
        if (zip)
            zip_discard(zip);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool link(const ZipInput& owner, ZipInputAccess::Archive& input);

    // All return false and spoil the archive when anything is refused.
    bool addFile(const QString& filePath, const QString& name);
    bool addFolder(const QString& folderPath, const QString& name);
    bool setTime(zip_int64_t index, const QFileInfo& info);

    bool fail()
    {
        spoilt = true;
        return false;
    }
};

bool ZipOutput::Archive::link(const ZipInput& owner, ZipInputAccess::Archive& input)
{
    const ZipInput* const from = &owner;
    const ZipInputAccess::Archive* const archive = &input;
    const std::uint64_t serial = input.serial;
    // The owner still holds that very archive (not one opened since at its address),
    // and its file is as it was opened.
    const auto holds = [from, archive, serial] {
        const ZipInputAccess::Archive* now = ZipInputAccess::openArchive(*from);
        return now == archive && now->serial == serial && detail::isUnchanged(now->file);
    };
    if (!carried.link({input.zip, from, serial, holds}))
        return false;
    source = &input;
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
                return carried.addCopy(found->index, name) || fail();
        }
    }
    // The source opens the file only when the archive is written, so thousands of
    // entries never hold thousands of open files. libzip deflates it, but stores one
    // that deflating would make bigger.
    zip_source_t* bytes = zip_source_file(zip, detail::archivePathForLibzip(filePath).constData(), 0, -1);
    if (!bytes)
        return fail();
    const zip_int64_t added = carried.add(name, bytes);
    if (added < 0)
        return fail();
    return setTime(added, info) || fail();
}

bool ZipOutput::Archive::addFolder(const QString& folderPath, const QString& name)
{
    const QFileInfo info(folderPath);
    if (!isUsableName(name) || info.isSymLink() || !info.isDir())
        return fail();
    const detail::StoredName stored = carried.storedName(name);
    const zip_int64_t index = zip_dir_add(zip, stored.bytes.constData(), stored.flags);
    if (index < 0)
        return fail();
    if (const zip_uint64_t* from = carried.sourceEntry(name))
        return carried.takeOver(*from, static_cast<zip_uint64_t>(index)) || fail();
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
    zip_t* zip = detail::openOnSource(target->source(&error), ZIP_CREATE, &error);
    zip_error_fini(&error);
    if (!zip)
        return false;
    m_archive = std::make_unique<Archive>(std::move(target), zip, path);
    return true;
}

bool ZipOutput::CopyUnchangedEntriesFrom(const ZipInput& source)
{
    if (!m_archive || m_archive->spoilt)
        return false;
    // An entry that TakeAll passed over (a later one of a path it took), or one it
    // could not write back as stored, would be lost or renamed without a word.
    ZipInputAccess::Archive* const input = ZipInputAccess::openArchive(source);
    if (!input || input->shadowedEntries || !m_archive->link(source, *input))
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
        return empty || archive.carried.sourceEntry(folderName + QLatin1Char('/'));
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
    if (archive->spoilt || !archive->carried.hold() || detail::isCancelled())
        return; // discarded with the object: nothing is written
    bool written = false;
    if (zip_get_num_entries(archive->zip, 0) == 0) {
        zip_discard(archive->zip);
        archive->zip = nullptr;
        written = writeEmptyArchive(archive->path, archive->carried.archiveComment());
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
    if (!archive->carried.hold()) {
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
