#include "ArchiveFile.h"

#include <QString>

#include <io.h>
#include <stdio.h>

namespace orlabrix::detail {

std::optional<FileIdentity> fileIdentity(FILE* handle)
{
    const intptr_t file = _get_osfhandle(_fileno(handle));
    if (file == -1)
        return std::nullopt;
    return fileIdentityOfHandle(file);
}

FILE* openForReading(const QString& path)
{
    // "N": the handle is not inherited by child processes.
    return _wfopen(reinterpret_cast<const wchar_t*>(path.utf16()), L"rbN");
}

} // namespace orlabrix::detail
