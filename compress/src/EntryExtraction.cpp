#include "EntryExtraction.h"

#include "EntryName.h"

#include <QDir>
#include <QFileInfo>
#include <QDateTime>
#include <QSaveFile>
#include <QStringList>

#include <array>
#include <memory>

namespace orlabrix::detail {

namespace {

// The file type bits of a Unix mode, as the zip format stores them in the upper
// half of an entry's external attributes (values fixed by the format, not the host).
constexpr zip_uint32_t unixFileTypeMask = 0170000;
constexpr zip_uint32_t unixSymbolicLink = 0120000;

// Entries are copied through this much memory, whatever their size.
constexpr zip_uint64_t chunkSize = 64 * 1024;

struct EntryFileCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using EntryFile = std::unique_ptr<zip_file_t, EntryFileCloser>;

bool isStoredAsLink(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return true; // unknown: treat it as the one kind we refuse
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & unixFileTypeMask) == unixSymbolicLink;
}

// Creates the folders of components below folder, refusing to pass through a link
// or anything else that is not a real folder.
bool makeFolders(const QString& folder, const QStringList& components, QString& reached)
{
    reached = folder;
    for (const QString& component : components) {
        reached += QLatin1Char('/') + component;
        const QFileInfo info(reached);
        if (info.isSymLink())
            return false;
        if (info.exists()) {
            if (!info.isDir())
                return false;
        } else if (!QDir().mkdir(reached)) {
            return false;
        }
    }
    return true;
}

bool copyEntryBytes(zip_t* archive, zip_uint64_t index, QFileDevice& out)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0)
        return false;
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        return false;

    // libzip checks the CRC when the last byte has been read and reports a mismatch,
    // a truncated archive or an unknown method as a read error.
    const EntryFile entry(zip_fopen_index(archive, index, 0));
    if (!entry)
        return false;
    std::array<char, chunkSize> buffer;
    zip_uint64_t total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (out.write(buffer.data(), got) != got)
            return false;
        total += static_cast<zip_uint64_t>(got);
    }
    return !(stat.valid & ZIP_STAT_SIZE) || total == stat.size;
}

} // namespace

QString entryName(zip_t* archive, zip_uint64_t index)
{
    const char* name = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
    return name ? QString::fromUtf8(name) : QString();
}

bool isExtractable(zip_t* archive, zip_uint64_t index, const QString& relativePath)
{
    return isContainedEntryName(relativePath) && !isStoredAsLink(archive, index);
}

bool prepareTarget(zip_t* archive, zip_uint64_t index, const QString& folder, const QString& relativePath,
                   QString& target)
{
    target.clear();
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || !isExtractable(archive, index, relativePath))
        return false;
    QStringList components = entryPathComponents(relativePath);
    if (components.isEmpty())
        return false;
    const bool isFolder = relativePath.endsWith(QLatin1Char('/'));
    const QString fileName = isFolder ? QString() : components.takeLast();

    QString parent;
    if (!makeFolders(folder, components, parent))
        return false;
    if (!isFolder)
        target = parent + QLatin1Char('/') + fileName;
    return true;
}

bool extractEntry(zip_t* archive, zip_uint64_t index, const QString& folder, const QString& relativePath)
{
    QString target;
    if (!prepareTarget(archive, index, folder, relativePath, target))
        return false;
    if (target.isEmpty())
        return true;

    const QFileInfo existing(target);
    if (existing.isSymLink() || existing.isDir())
        return false;
    // The bytes go to a temporary file beside the target, which takes the target's
    // name only on commit; the rename replaces, never follows, what stands there.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (!copyEntryBytes(archive, index, out)) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

bool extractScratchEntry(zip_t* archive, zip_uint64_t index, const QString& folder, const QString& relativePath,
                         std::optional<FileIdentity>& written)
{
    written.reset();
    QString target;
    if (!prepareTarget(archive, index, folder, relativePath, target))
        return false;
    if (target.isEmpty())
        return true;

    // Creating, never opening, so that nothing standing there (a second entry of
    // the same name, a link) is written through or replaced.
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return false;
    zip_stat_t stat;
    zip_stat_init(&stat);
    bool done = copyEntryBytes(archive, index, out) && zip_stat_index(archive, index, 0, &stat) == 0;
    if (done && (stat.valid & ZIP_STAT_MTIME))
        done = out.setFileTime(QDateTime::fromSecsSinceEpoch(stat.mtime), QFileDevice::FileModificationTime);
    out.close();
    if (done && out.error() == QFileDevice::NoError)
        written = fileIdentity(out.fileName());
    if (!written) {
        out.remove();
        return false;
    }
    return true;
}

} // namespace orlabrix::detail
