#include "ArchiveExtraction.h"

#include "EntryExtraction.h"

#include <QFileInfo>

namespace orlabrix::detail {

namespace {

zip_uint64_t entryCount(zip_t* archive)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    return count < 0 ? 0 : static_cast<zip_uint64_t>(count);
}

} // namespace

bool takeAll(zip_t* archive, const QString& folder, ExtractionRecord& extracted)
{
    extracted.clear();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const zip_uint64_t count = entryCount(archive);
    for (zip_uint64_t index = 0; index < count; ++index) {
        if (!isExtractable(archive, index, entryName(archive, index)))
            return false;
    }
    for (zip_uint64_t index = 0; index < count; ++index) {
        std::optional<FileIdentity> written;
        if (!extractScratchEntry(archive, index, folder, entryName(archive, index), written)) {
            extracted.clear();
            return false;
        }
        if (written)
            extracted[{written->device, written->file}] = ExtractedFile{index, *written};
    }
    return true;
}

} // namespace orlabrix::detail
