#include "InputArchive.h"

#include <algorithm>
#include <utility>

namespace orlabrix::detail {

namespace {

bool isBefore(const ExtractedFile& a, const ExtractedFile& b)
{
    return std::make_pair(a.identity.device, a.identity.file) < std::make_pair(b.identity.device, b.identity.file);
}

} // namespace

void ExtractionRecord::assign(std::vector<ExtractedFile> files)
{
    std::sort(files.begin(), files.end(), isBefore);
    files.shrink_to_fit();
    m_files = std::move(files);
}

const ExtractedFile* ExtractionRecord::find(quint64 device, quint64 file) const
{
    ExtractedFile wanted;
    wanted.identity.device = device;
    wanted.identity.file = file;
    const auto found = std::lower_bound(m_files.begin(), m_files.end(), wanted, isBefore);
    if (found == m_files.end() || found->identity.device != device || found->identity.file != file)
        return nullptr;
    return &*found;
}

} // namespace orlabrix::detail
