#ifndef ORLABRIX_COMPRESS_SOURCEOPENING_H
#define ORLABRIX_COMPRESS_SOURCEOPENING_H

#include <zip.h>

namespace orlabrix::detail {

// The archive that libzip opens on source with flags; null, with error set and source
// freed (libzip keeps a source it fails to open on), where there is none. A null
// source gives null, error left as its maker set it.
zip_t* openOnSource(zip_source_t* source, int flags, zip_error_t* error);

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_SOURCEOPENING_H
