#include <orlabrix/ZipInput.h>

#include "ArchivePath.h"
#include "EntryExtraction.h"
#include "EntryName.h"

#include <zip.h>

#include <QSet>
#include <QString>

namespace orlabrix {

struct ZipInput::Archive
{
    zip_t* zip = nullptr;
    zip_int64_t current = -1;

    explicit Archive(zip_t* opened) : zip(opened) {}
    ~Archive() { zip_discard(zip); }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    zip_uint64_t entryCount() const
    {
        const zip_int64_t count = zip_get_num_entries(zip, 0);
        return count < 0 ? 0 : static_cast<zip_uint64_t>(count);
    }
};

ZipInput::ZipInput() = default;
ZipInput::~ZipInput() = default;

bool ZipInput::OpenZipFile(const std::wstring& zipPath)
{
    CloseZipFile();
    if (zipPath.empty())
        return false;
    const QByteArray path = detail::archivePathForLibzip(QString::fromStdWString(zipPath));
    int error = 0;
    zip_t* zip = zip_open(path.constData(), ZIP_RDONLY, &error);
    if (!zip)
        return false;
    m_archive = std::make_unique<Archive>(zip);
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
    const Qt::CaseSensitivity sensitivity = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const zip_uint64_t count = m_archive->entryCount();
    for (zip_uint64_t index = 0; index < count; ++index) {
        if (detail::entryName(m_archive->zip, index).compare(wanted, sensitivity) == 0) {
            m_archive->current = static_cast<zip_int64_t>(index);
            return true;
        }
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

void ZipInput::SetEntrySizeLimit(std::uint64_t maxBytes)
{
    m_entrySizeLimit = maxBytes;
}

bool ZipInput::TakeAll(const std::wstring& folder)
{
    if (!m_archive)
        return false;
    const zip_uint64_t count = m_archive->entryCount();
    for (zip_uint64_t index = 0; index < count; ++index) {
        if (!detail::isExtractable(m_archive->zip, index, detail::entryName(m_archive->zip, index)))
            return false;
    }
    const QString target = QString::fromStdWString(folder);
    // A later entry of a path already taken (however it is spelt) would replace the
    // first one on disk, while GoToEntry finds the first: the first wins here too.
    QSet<QString> taken;
    for (zip_uint64_t index = 0; index < count; ++index) {
        const QString name = detail::entryName(m_archive->zip, index);
        const QString path = detail::entryPathComponents(name).join(QLatin1Char('/'))
                             + (name.endsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString());
        if (taken.contains(path))
            continue;
        taken.insert(path);
        if (!detail::extractEntry(m_archive->zip, index, target, name))
            return false;
    }
    return true;
}

void ZipInput::CloseZipFile()
{
    m_archive.reset();
}

} // namespace orlabrix
