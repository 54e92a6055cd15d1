#include <orlabrix/ZipOutput.h>

#include "ArchivePath.h"
#include "FileFlush.h"

#include <zip.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace orlabrix {

namespace {

// libzip writes no file at all for an archive without entries, so the one record
// such an archive consists of (the end of central directory, all counts zero) is
// written here.
constexpr char emptyArchive[22] = {'P', 'K', 5, 6};

bool isUsableName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QChar(0));
}

bool writeEmptyArchive(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const bool written = file.write(emptyArchive, sizeof emptyArchive) == qint64(sizeof emptyArchive);
    file.close();
    if (written && file.error() == QFileDevice::NoError)
        return true;
    file.remove();
    return false;
}

// Every path below folder, relative to it, hidden ones included; links are listed
// but not entered.
void listTree(const QString& folder, const QString& prefix, QStringList& items)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        const QString item = prefix + entry.fileName();
        items << item;
        if (entry.isDir() && !entry.isSymLink())
            listTree(entry.filePath(), item + QLatin1Char('/'), items);
    }
}

} // namespace

struct ZipOutput::Archive
{
    zip_t* zip = nullptr;
    QString path;
    bool spoilt = false;

    Archive(zip_t* opened, QString target) : zip(opened), path(std::move(target)) {}
    ~Archive()
    {
        if (zip)
            zip_discard(zip);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Both return false and spoil the archive when libzip refuses.
    bool addFile(const QString& filePath, const QString& name);
    bool addFolder(const QString& folderPath, const QString& name);

    bool fail()
    {
        spoilt = true;
        return false;
    }
};

bool ZipOutput::Archive::addFile(const QString& filePath, const QString& name)
{
    const QFileInfo info(filePath);
    if (!isUsableName(name) || name.endsWith(QLatin1Char('/')) || info.isSymLink() || !info.isFile())
        return fail();
    // The source opens the file only when the archive is written, so thousands of
    // entries never hold thousands of open files.
    zip_source_t* source = zip_source_file(zip, detail::archivePathForLibzip(filePath).constData(), 0, -1);
    if (!source)
        return fail();
    if (zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        return fail();
    }
    return true;
}

bool ZipOutput::Archive::addFolder(const QString& folderPath, const QString& name)
{
    const QFileInfo info(folderPath);
    if (!isUsableName(name) || info.isSymLink() || !info.isDir())
        return fail();
    const zip_int64_t index = zip_dir_add(zip, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
    if (index < 0)
        return fail();
    const qint64 modified = info.lastModified().toSecsSinceEpoch();
    if (zip_file_set_mtime(zip, static_cast<zip_uint64_t>(index), static_cast<time_t>(modified), 0) != 0)
        return fail();
    return true;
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
    int error = 0;
    zip_t* zip = zip_open(detail::archivePathForLibzip(path).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!zip)
        return false;
    m_archive = std::make_unique<Archive>(zip, path);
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
    const QString folder = QString::fromStdWString(folderPath);
    const QString name = QString::fromStdWString(entryName);
    const QFileInfo top(folder);
    if (!isUsableName(name) || name.endsWith(QLatin1Char('/')) || top.isSymLink() || !top.isDir())
        return m_archive->fail();

    QStringList items;
    listTree(folder, QString(), items);
    // Ordinal order puts a folder before everything inside it.
    std::sort(items.begin(), items.end());

    if (items.isEmpty())
        return m_archive->addFolder(folder, name + QLatin1Char('/'));
    for (int i = 0; i < items.size(); ++i) {
        const QString& item = items.at(i);
        const QString path = folder + QLatin1Char('/') + item;
        const QString itemName = name + QLatin1Char('/') + item;
        const QFileInfo info(path);
        if (info.isSymLink())
            return m_archive->fail();
        if (info.isDir()) {
            const bool empty = i + 1 == items.size() || !items.at(i + 1).startsWith(item + QLatin1Char('/'));
            if (empty && !m_archive->addFolder(path, itemName + QLatin1Char('/')))
                return false;
        } else if (!m_archive->addFile(path, itemName)) {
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
    if (archive->spoilt)
        return; // discarded with the object: nothing is written
    bool written = false;
    if (zip_get_num_entries(archive->zip, 0) == 0) {
        zip_discard(archive->zip);
        archive->zip = nullptr;
        written = writeEmptyArchive(archive->path);
    } else if (zip_close(archive->zip) == 0) {
        // On failure libzip has removed its own temporary file and left the archive
        // open; the destructor discards it.
        archive->zip = nullptr;
        written = true;
    }
    if (!written)
        return;
    if (!detail::flushFileToDisk(archive->path)) {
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
