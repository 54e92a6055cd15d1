#include "CarriedEntries.h"

#include "EntryExtraction.h"
#include "EntryTime.h"

#include <QHash>

#include <algorithm>

namespace orlabrix::detail {

namespace {

// The fields that libzip keeps to itself (ZIP64 sizes, Unicode name and comment)
// it writes anew as needed and refuses to be given.
bool isLibzipsOwnField(zip_uint16_t id)
{
    return id == 0x0001 || id == 0x7075 || id == 0x6375;
}

bool takeOverExtraFields(zip_t* from, zip_uint64_t fromIndex, zip_t* to, zip_uint64_t toIndex)
{
    for (const zip_flags_t where : {ZIP_FL_CENTRAL, ZIP_FL_LOCAL}) {
        const zip_int16_t count = zip_file_extra_fields_count(from, fromIndex, where);
        if (count < 0)
            return false;
        for (zip_uint16_t i = 0; i < static_cast<zip_uint16_t>(count); ++i) {
            zip_uint16_t id = 0;
            zip_uint16_t length = 0;
            const zip_uint8_t* data = zip_file_extra_field_get(from, fromIndex, i, &id, &length, where);
            if (!data)
                return false;
            if (!isLibzipsOwnField(id)
                && zip_file_extra_field_set(to, toIndex, id, ZIP_EXTRA_FIELD_NEW, data, length, where) != 0)
                return false;
        }
    }
    return true;
}

} // namespace

bool CarriedEntries::link(LinkedSource source)
{
    int length = 0;
    const char* stored = zip_get_archive_comment(source.zip, &length, ZIP_FL_ENC_RAW);
    const QByteArray carried = stored && length > 0 ? QByteArray(stored, length) : QByteArray();
    if (zip_set_archive_comment(m_into, carried.isEmpty() ? nullptr : carried.constData(),
                                static_cast<zip_uint16_t>(carried.size()))
        != 0)
        return false;
    m_archiveComment = carried;
    m_source = std::move(source);
    const zip_int64_t entries = zip_get_num_entries(m_source.zip, 0);
    const zip_uint64_t count = entries < 0 ? 0 : static_cast<zip_uint64_t>(entries);
    m_names.clear();
    m_names.reserve(count);
    for (zip_uint64_t index = 0; index < count; ++index)
        m_names.emplace_back(qHash(entryName(m_source.zip, index)), index);
    std::sort(m_names.begin(), m_names.end());
    return true;
}

bool CarriedEntries::hold() const
{
    const bool linked = !m_source.holds || m_source.holds();
    return linked && std::all_of(m_copies.begin(), m_copies.end(), [](const Copies& from) { return from.holds(); });
}

const zip_uint64_t* CarriedEntries::sourceEntry(const QString& name) const
{
    const std::size_t hash = qHash(name);
    for (auto it = std::lower_bound(m_names.begin(), m_names.end(), std::make_pair(hash, zip_uint64_t{0}));
         it != m_names.end() && it->first == hash; ++it) {
        if (entryName(m_source.zip, it->second) == name)
            return &it->second;
    }
    return nullptr;
}

// libzip guesses the encoding of the raw bytes: it marks bytes that are valid UTF-8 as
// UTF-8, and cannot be told to leave the mark off.
StoredName CarriedEntries::storedName(const QString& name) const
{
    if (const zip_uint64_t* index = sourceEntry(name)) {
        if (const char* raw = zip_get_name(m_source.zip, *index, ZIP_FL_ENC_RAW))
            return {QByteArray(raw), ZIP_FL_ENC_GUESS};
    }
    return {name.toUtf8(), ZIP_FL_ENC_UTF_8};
}

zip_int64_t CarriedEntries::add(const QString& name, zip_source_t* bytes) const
{
    const StoredName stored = storedName(name);
    const zip_int64_t added = zip_file_add(m_into, stored.bytes.constData(), bytes, stored.flags);
    if (added < 0)
        zip_source_free(bytes);
    return added;
}

// Nothing is compressed again: libzip would recompress a stored entry unless told its
// method.
bool CarriedEntries::addCopy(zip_uint64_t index, const QString& name)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_source.zip, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_COMP_METHOD))
        return false;
    if (m_copies.empty() || m_copies.back().owner != m_source.owner || m_copies.back().serial != m_source.serial)
        m_copies.emplace_back(m_source, m_into);
    zip_source_t* bytes = m_copies.back().entries.source(index);
    if (!bytes)
        return false;
    const zip_int64_t added = add(name, bytes);
    return added >= 0 && zip_set_file_compression(m_into, static_cast<zip_uint64_t>(added), stat.comp_method, 0) == 0
           && takeOver(index, static_cast<zip_uint64_t>(added));
}

bool CarriedEntries::takeOver(zip_uint64_t from, zip_uint64_t to) const
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_source.zip, from, 0, &stat) != 0)
        return false;
    // libzip gives the stored DOS date and time only as read through local time, and
    // writes them back through local time: a time that names a moment of local time
    // comes back as stored; one that names none (the hour skipped in spring, month or
    // day 0) comes back as the moment libzip read it as.
    if ((stat.valid & ZIP_STAT_MTIME) && zip_file_set_mtime(m_into, to, writableTime(stat.mtime), 0) != 0)
        return false;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(m_source.zip, from, 0, &system, &attributes) != 0
        || zip_file_set_external_attributes(m_into, to, 0, system, attributes) != 0)
        return false;
    zip_uint32_t length = 0;
    const char* comment = zip_file_get_comment(m_source.zip, from, &length, ZIP_FL_ENC_RAW);
    if (comment && length > 0 && length <= 0xffff
        && zip_file_set_comment(m_into, to, comment, static_cast<zip_uint16_t>(length), ZIP_FL_ENC_GUESS) != 0)
        return false;
    return takeOverExtraFields(m_source.zip, from, m_into, to);
}

} // namespace orlabrix::detail
