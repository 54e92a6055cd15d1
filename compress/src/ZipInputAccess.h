#ifndef ORLABRIX_COMPRESS_ZIPINPUTACCESS_H
#define ORLABRIX_COMPRESS_ZIPINPUTACCESS_H

#include <orlabrix/ZipInput.h>

#include <memory>

namespace orlabrix {

// The one way into a ZipInput's open archive from the rest of the library, so that
// its public class befriends nothing else.
class ZipInputAccess
{
public:
    using Archive = ZipInput::Archive;

    // The archive open in input; null when none is.
    static Archive* openArchive(const ZipInput& input) { return input.m_archive.get(); }
    // Where input holds its archive, for code that closes and opens it.
    static std::unique_ptr<Archive>& slot(ZipInput& input) { return input.m_archive; }
};

} // namespace orlabrix

#endif // ORLABRIX_COMPRESS_ZIPINPUTACCESS_H
