#include "EntryReading.h"

#include "Progress.h"

#include <algorithm>
#include <array>
#include <memory>

namespace orlabrix::detail {

namespace {

// Entries are read through this much memory, whatever their size.
constexpr zip_uint64_t chunkSize = 64 * 1024;

struct EntryFileCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using EntryFile = std::unique_ptr<zip_file_t, EntryFileCloser>;

ReadOutcome outcomeOf(const zip_error_t* error)
{
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_CRC:
        return ReadOutcome::CrcMismatch;
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return ReadOutcome::Unsupported;
    default:
        return ReadOutcome::Damaged;
    }
}

} // namespace

ReadOutcome readEntry(zip_t* archive, zip_uint64_t index, zip_uint64_t sizeLimit, const EntrySink& sink)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0)
        return ReadOutcome::Damaged;
    const bool sizeKnown = (stat.valid & ZIP_STAT_SIZE) != 0;
    if (sizeKnown && stat.size > sizeLimit)
        return ReadOutcome::TooLarge;
    // libzip 1.7 would ask for a password only when the entry is opened.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        return ReadOutcome::Unsupported;
    // libzip 1.7 checks the size of stored entries only; a deflated entry may give
    // more than it declares, and is stopped as soon as it does.
    const zip_uint64_t most = sizeKnown ? std::min(stat.size, sizeLimit) : sizeLimit;

    // libzip checks the CRC when the last byte has been read and reports a mismatch,
    // a truncated archive or an unknown method as a read error.
    const EntryFile entry(zip_fopen_index(archive, index, 0));
    if (!entry)
        return outcomeOf(zip_get_error(archive));
    std::array<char, chunkSize> buffer;
    zip_uint64_t total = 0;
    for (;;) {
        if (isCancelled())
            return ReadOutcome::Cancelled;
        const zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (got < 0)
            return outcomeOf(zip_file_get_error(entry.get()));
        if (got == 0)
            break;
        if (static_cast<zip_uint64_t>(got) > most - total)
            return ReadOutcome::LongerThanDeclared;
        if (!sink(buffer.data(), static_cast<zip_uint64_t>(got)))
            return ReadOutcome::Refused;
        total += static_cast<zip_uint64_t>(got);
    }
    return !sizeKnown || total == stat.size ? ReadOutcome::Complete : ReadOutcome::ShorterThanDeclared;
}

} // namespace orlabrix::detail
