#include "SourceOpening.h"

namespace orlabrix::detail {

zip_t* openOnSource(zip_source_t* source, int flags, zip_error_t* error)
{
    if (!source)
        return nullptr;
    zip_t* zip = zip_open_from_source(source, flags, error);
    if (!zip)
        zip_source_free(source);
    return zip;
}

} // namespace orlabrix::detail
