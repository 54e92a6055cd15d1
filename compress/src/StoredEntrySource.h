#ifndef ORLABRIX_COMPRESS_STOREDENTRYSOURCE_H
#define ORLABRIX_COMPRESS_STOREDENTRYSOURCE_H

#include <zip.h>

namespace orlabrix::detail {

// The bytes of entry index of from, as they are stored there (compressed), for an
// entry of into: what zip_source_zip gives with ZIP_FL_COMPRESSED. libzip's own source
// enrols itself with from until it is freed, and each free looks itself up in that
// list: thousands held until into is written make the writing quadratic. This one
// makes libzip's source only while it is read, so from holds one at a time.
// Nothing when libzip refuses the entry. from must stay open while into is written.
zip_source_t* storedEntrySource(zip_t* into, zip_t* from, zip_uint64_t index);

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_STOREDENTRYSOURCE_H
