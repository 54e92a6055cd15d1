#include "ZipInputLayout.h"

#include "ArchiveFile.h"
#include "ArchiveLayout.h"
#include "InputArchive.h"
#include "ZipInputAccess.h"

#include <zip.h>

#include <QString>

#include <memory>
#include <utility>

namespace orlabrix {

using Archive = ZipInputAccess::Archive;

bool OpenZipFileLaidOut(ZipInput& input, const std::wstring& zipPath, ArchiveLayout& layout)
{
    input.CloseZipFile();
    if (zipPath.empty()) {
        layout = ArchiveLayout();
        layout.failure = ArchiveLayout::EnCannotOpen;
        return false;
    }
    detail::LaidOutArchive opened;
    if (!detail::openLaidOut(QString::fromStdWString(zipPath), layout, opened))
        return false;
    std::unique_ptr<Archive>& archive = ZipInputAccess::slot(input);
    archive = std::make_unique<Archive>(opened.zip);
    archive->file = opened.file;
    archive->reading = std::move(opened.recorder);
    return true;
}

bool GetArchiveLayout(ZipInput& input, ArchiveLayout& layout)
{
    const Archive* archive = ZipInputAccess::openArchive(input);
    return archive && detail::readArchiveLayout(archive->file, layout);
}

bool GetArchiveLayoutReopening(ZipInput& input, ArchiveLayout& layout)
{
    std::unique_ptr<Archive>& archive = ZipInputAccess::slot(input);
    if (!archive) {
        layout.failure = ArchiveLayout::EnNotOpen;
        return false;
    }
    detail::ArchiveFile file = archive->file;
    file.handle = -1; // goes with the archive
    archive.reset();
    const bool laid = detail::readArchiveLayout(file, layout);
    detail::ArchiveFile again;
    zip_t* zip = detail::reopenArchive(file, again);
    if (!zip) {
        if (laid) {
            layout.entries = {};
            layout.disagreeingEntries = {};
            layout.failure = ArchiveLayout::EnChanged;
        }
        return false;
    }
    archive = std::make_unique<Archive>(zip);
    archive->file = again;
    return laid;
}

} // namespace orlabrix
