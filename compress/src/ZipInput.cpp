#include <orlabrix/ZipInput.h>

#include "ArchiveExtraction.h"
#include "ArchiveFile.h"
#include "EntryExtraction.h"

#include <zip.h>

#include <QString>

namespace orlabrix {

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
    return detail::extractEntry(m_archive->zip, index, QString::fromStdWString(folder), relativePath);
}

bool ZipInput::TakeAll(const std::wstring& folder)
{
    return m_archive && detail::takeAll(m_archive->zip, m_archive->file, QString::fromStdWString(folder), m_archive->extracted);
}

void ZipInput::CloseZipFile()
{
    m_archive.reset();
}

} // namespace orlabrix
