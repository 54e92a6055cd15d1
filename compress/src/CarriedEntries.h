#ifndef ORLABRIX_COMPRESS_CARRIEDENTRIES_H
#define ORLABRIX_COMPRESS_CARRIEDENTRIES_H

#include "StoredEntrySource.h"

#include <zip.h>

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace orlabrix::detail {

// An entry name as libzip takes it, with the flag that tells it how to mark it.
struct StoredName
{
    QByteArray bytes;
    zip_flags_t flags = ZIP_FL_ENC_UTF_8;
};

// An archive that a new one takes unchanged entries from. owner and serial tell it
// from another archive opened since at the same address; holds tells whether its
// owner still has it open and its file is as it was opened.
struct LinkedSource
{
    zip_t* zip = nullptr;
    const void* owner = nullptr;
    std::uint64_t serial = 0;
    std::function<bool()> holds;
};

// What a new archive (into) carries over as stored from the archives linked to it in
// turn: entries' compressed bytes, name bytes, times, attributes, comments and extra
// fields, and the last one's archive comment. The copies are read only when into is
// written, so this object must outlive into.
class CarriedEntries
{
public:
    explicit CarriedEntries(zip_t* into) : m_into(into) {}

    // Links source for the puts that follow. False when its archive comment cannot
    // be carried: libzip writes only comments that it takes as text (not one in a
    // code page, nor one with a NUL).
    bool link(LinkedSource source);
    bool linked() const { return m_source.zip != nullptr; }
    // Whether the linked source, and every one that copies were made from, still
    // holds: the copies read from them when into is written.
    bool hold() const;
    const QByteArray& archiveComment() const { return m_archiveComment; }

    // The index of the linked source's entry of that name (the first of several, as
    // ZipInput finds them); null where there is none.
    const zip_uint64_t* sourceEntry(const QString& name) const;
    // A name that the linked source holds keeps the bytes it is stored with there (a
    // legacy code page name stays in its code page); any other is written as UTF-8.
    StoredName storedName(const QString& name) const;
    // Adds bytes to into as the entry name, spelt as storedName says; -1, with bytes
    // freed, where libzip refuses it.
    zip_int64_t add(const QString& name, zip_source_t* bytes) const;
    // Adds the linked source's entry index to into as name, its compressed bytes as
    // they stand; false where anything is refused.
    bool addCopy(zip_uint64_t index, const QString& name);
    // The linked source's entry from gives into's entry to its time, attributes,
    // comment and extra fields.
    bool takeOver(zip_uint64_t from, zip_uint64_t to) const;

private:
    // The entries copied out of one linked archive, read when into is written.
    struct Copies
    {
        const void* owner;
        std::uint64_t serial;
        std::function<bool()> holds;
        StoredEntries entries;

        Copies(const LinkedSource& from, zip_t* into)
            : owner(from.owner), serial(from.serial), holds(from.holds), entries(into, from.zip)
        {}
    };

    zip_t* m_into;
    LinkedSource m_source;
    // The linked source's entries by name: the hash of each name beside its index,
    // sorted by both, so that a million entries cost 16 bytes each; a name is decoded
    // again only to confirm a match.
    std::vector<std::pair<std::size_t, zip_uint64_t>> m_names;
    std::deque<Copies> m_copies;
    QByteArray m_archiveComment; // as stored in the source
};

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_CARRIEDENTRIES_H
