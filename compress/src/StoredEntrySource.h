#ifndef ORLABRIX_COMPRESS_STOREDENTRYSOURCE_H
#define ORLABRIX_COMPRESS_STOREDENTRYSOURCE_H

#include <zip.h>

namespace orlabrix::detail {

// Sources for entries of into that are entries of from as stored there (compressed):
// what zip_source_zip gives with ZIP_FL_COMPRESSED. libzip's own source enrols itself
// with from until it is freed, and each free looks itself up in that list: thousands
// held until into is written make the writing quadratic. These make libzip's source
// only while they are read, so from holds one at a time. from must stay open while
// into is written, and this object must outlive the sources (until into is
// discarded); libzip reads them one after the other, so they share one error.
class StoredEntries
{
public:
    StoredEntries(zip_t* into, zip_t* from);
    ~StoredEntries();
    StoredEntries(const StoredEntries&) = delete;
    StoredEntries& operator=(const StoredEntries&) = delete;

    // The bytes of entry index of from; nothing when libzip refuses the entry.
    zip_source_t* source(zip_uint64_t index);

    // libzip's source of the entry; nothing, with the error kept, when it is refused.
    zip_source_t* make(zip_uint64_t index);
    zip_error_t& error() { return m_error; }

private:
    zip_t* m_into;
    zip_t* m_from;
    zip_error_t m_error;
};

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_STOREDENTRYSOURCE_H
