#include "EntryExtraction.h"

#include "EntryName.h"
#include "EntryReading.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace orlabrix::detail {

namespace {

// The file type bits of a Unix mode, as the zip format stores them in the upper
// half of an entry's external attributes (values fixed by the format, not the host).
constexpr zip_uint32_t unixFileTypeMask = 0170000;
constexpr zip_uint32_t unixSymbolicLink = 0120000;

// What stands at path itself. A path ending in a separator or "/." would make
// QFileInfo answer for a link's target; on Windows a "\" inside a component is such
// a separator, so the path is cleaned before it is looked at.
QFileInfo itemAt(const QString& path)
{
    return QFileInfo(QDir::cleanPath(path));
}

// Creates the folders of components below folder, refusing to pass through a link
// or anything else that is not a real folder.
bool makeFolders(const QString& folder, const QStringList& components, QString& reached)
{
    reached = folder;
    for (const QString& component : components) {
        reached += QLatin1Char('/') + component;
        const QFileInfo info = itemAt(reached);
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

bool statEntry(zip_t* archive, zip_uint64_t index, zip_stat_t& stat)
{
    zip_stat_init(&stat);
    return zip_stat_index(archive, index, 0, &stat) == 0;
}

// The header's word on the size, checked before anything is written.
bool declaredWithin(const zip_stat_t& stat, zip_uint64_t sizeLimit)
{
    return !(stat.valid & ZIP_STAT_SIZE) || stat.size <= sizeLimit;
}

bool copyEntryBytes(zip_t* archive, zip_uint64_t index, zip_uint64_t sizeLimit, QFileDevice& out)
{
    const auto write = [&out](const char* data, zip_uint64_t length) {
        const auto size = static_cast<qint64>(length);
        return out.write(data, size) == size;
    };
    return readEntry(archive, index, sizeLimit, write) == ReadOutcome::Complete;
}

} // namespace

bool isStoredAsLink(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return true; // unknown: treat it as the one kind we refuse
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & unixFileTypeMask) == unixSymbolicLink;
}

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
    QStringList components = landingPath(relativePath).split(QLatin1Char('/'), Qt::SkipEmptyParts);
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

namespace {

// The entry's header and the file to write it to, checked as both extractions check
// them: the declared size within sizeLimit, the path inside folder, its folders made.
// entry.target stays empty for a folder entry; entry.bytes are left alone.
bool checkedTarget(zip_t* archive, zip_uint64_t index, const QString& folder, const QString& relativePath,
                   zip_uint64_t sizeLimit, ScratchEntry& entry)
{
    entry.target.clear();
    return statEntry(archive, index, entry.stat) && declaredWithin(entry.stat, sizeLimit)
           && prepareTarget(archive, index, folder, relativePath, entry.target);
}

// Creating, never opening, so that nothing standing there (a link, a file made
// meanwhile) is written through or replaced.
template <typename Fill>
bool writeScratchFile(const QString& target, const zip_stat_t& stat, std::optional<FileIdentity>& written, Fill fill)
{
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return false;
    bool done = fill(out);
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

} // namespace

bool extractEntry(zip_t* archive, zip_uint64_t index, const QString& folder, const QString& relativePath,
                  zip_uint64_t sizeLimit)
{
    ScratchEntry entry;
    if (!checkedTarget(archive, index, folder, relativePath, sizeLimit, entry))
        return false;
    const QString& target = entry.target;
    if (target.isEmpty())
        return true;

    const QFileInfo existing = itemAt(target);
    if (existing.isSymLink() || existing.isDir())
        return false;
    // The bytes go to a temporary file beside the target, which takes the target's
    // name only on commit; the rename replaces, never follows, what stands there.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (!copyEntryBytes(archive, index, sizeLimit, out)) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

bool extractScratchEntry(zip_t* archive, zip_uint64_t index, const QString& folder, const QString& relativePath,
                         std::optional<FileIdentity>& written, zip_uint64_t sizeLimit)
{
    written.reset();
    ScratchEntry entry;
    if (!checkedTarget(archive, index, folder, relativePath, sizeLimit, entry))
        return false;
    if (entry.target.isEmpty())
        return true;

    return writeScratchFile(entry.target, entry.stat, written,
                            [&](QFileDevice& out) { return copyEntryBytes(archive, index, sizeLimit, out); });
}

bool readScratchEntry(zip_t* archive, zip_uint64_t index, const QString& folder, const QString& relativePath,
                      ScratchEntry& entry, zip_uint64_t sizeLimit)
{
    entry.bytes.clear();
    if (!checkedTarget(archive, index, folder, relativePath, sizeLimit, entry))
        return false;
    const auto keep = [&entry](const char* data, zip_uint64_t length) {
        entry.bytes.append(data, static_cast<int>(length)); // pieces of at most 64 KiB
        return true;
    };
    return entry.target.isEmpty() || readEntry(archive, index, sizeLimit, keep) == ReadOutcome::Complete;
}

bool writeScratchEntry(const ScratchEntry& entry, std::optional<FileIdentity>& written)
{
    written.reset();
    if (entry.target.isEmpty())
        return true;
    return writeScratchFile(entry.target, entry.stat, written,
                            [&entry](QFileDevice& out) { return out.write(entry.bytes) == entry.bytes.size(); });
}

} // namespace orlabrix::detail
