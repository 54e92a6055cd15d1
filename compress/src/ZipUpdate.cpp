#include <orlabrix/ZipUpdate.h>

#include "CentralDirectory.h"
#include "EntryExtraction.h"
#include "EntryTime.h"
#include "Progress.h"
#include "SourceOpening.h"
#include "UpdateSource.h"

#include <zip.h>

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <ctime>
#include <new>
#include <string>
#include <string_view>

namespace orlabrix {

ZipUpdate::FileAccess::~FileAccess() = default;

namespace {

// A regular file that its owner may write and everyone read, as made on Unix.
constexpr zip_uint32_t newEntryAttributes = 0100644u << 16;

bool isPermutation(const std::vector<std::uint64_t>& order, std::size_t count)
{
    if (order.size() != count)
        return false;
    std::vector<bool> seen(count, false);
    for (const std::uint64_t index : order) {
        if (index >= count || seen[static_cast<std::size_t>(index)])
            return false;
        seen[static_cast<std::size_t>(index)] = true;
    }
    return true;
}

} // namespace

struct ZipUpdate::Archive
{
    detail::UpdateSource source; // outlives zip, which reads and writes through it
    std::vector<std::uint64_t> order;
    zip_t* zip = nullptr;
    std::string content; // of the replaced or added entry, which libzip reads at close
    bool given = false;  // the content is given
    bool spoilt = false;

    Archive(FileAccess& files, std::uint64_t size) : source(files, size) {}
    ~Archive()
    {
        if (zip)
            zip_discard(zip);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    EnFailure faultOr(EnFailure otherwise) const
    {
        switch (source.fault()) {
        case detail::UpdateSource::Fault::Read:
            return EnReadError;
        case detail::UpdateSource::Fault::Write:
            return EnWriteError;
        case detail::UpdateSource::Fault::Memory:
            return EnOutOfMemory;
        case detail::UpdateSource::Fault::None:
            break;
        }
        return otherwise;
    }

    // Gives entry index the content, as a new regular file of this moment.
    bool give(zip_uint64_t index, std::string bytes)
    {
        content = std::move(bytes);
        zip_source_t* data = zip_source_buffer(zip, content.data(), content.size(), 0);
        if (!data)
            return false;
        if (zip_file_replace(zip, index, data, 0) != 0) {
            zip_source_free(data);
            return false;
        }
        given = true;
        return zip_set_file_compression(zip, index, ZIP_CM_DEFAULT, 0) == 0
               && zip_file_set_mtime(zip, index, std::time(nullptr), 0) == 0
               && zip_file_set_external_attributes(zip, index, 0, ZIP_OPSYS_UNIX, newEntryAttributes) == 0
               && zip_file_set_comment(zip, index, nullptr, 0, 0) == 0
               && zip_file_extra_field_delete(zip, index, ZIP_EXTRA_FIELD_ALL, ZIP_FL_CENTRAL | ZIP_FL_LOCAL) == 0;
    }
};

ZipUpdate::ZipUpdate() = default;
ZipUpdate::~ZipUpdate() = default;

bool ZipUpdate::OpenZipFile(FileAccess& files, std::vector<std::uint64_t> order)
{
    m_archive.reset();
    m_failure = EnNone;
    m_failedEntry = NoEntry;
    const auto failed = [this](EnFailure why) {
        m_archive.reset();
        m_failure = why;
        return false;
    };
    try {
        const std::uint64_t size = files.ArchiveSize();
        detail::CentralDirectory directory;
        const auto readExactly = [&files](std::uint64_t offset, void* data, std::size_t length) {
            return files.ReadArchive(offset, data, length) == static_cast<std::int64_t>(length);
        };
        switch (directory.read(size, readExactly)) {
        case detail::CentralDirectory::Found::ReadError:
            return failed(EnReadError);
        case detail::CentralDirectory::Found::NoDirectory:
            return failed(EnUnexpectedDirectory);
        case detail::CentralDirectory::Found::Read:
            break;
        }
        if (!isPermutation(order, directory.count()))
            return failed(EnBadOrder);
        for (std::size_t record = 0; record < directory.count(); ++record) {
            if (directory.nameHoldsNul(record)) {
                m_failedEntry = record;
                return failed(EnUncopyableEntry);
            }
        }

        auto archive = std::make_unique<Archive>(files, size);
        archive->order = std::move(order);
        archive->source.reorder(directory, archive->order);
        zip_error_t error;
        zip_error_init(&error);
        archive->zip = detail::openOnSource(archive->source.create(&error), 0, &error);
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        if (!archive->zip) {
            m_archive = std::move(archive);
            return failed(m_archive->faultOr(code == ZIP_ER_MEMORY ? EnOutOfMemory : EnUnexpectedDirectory));
        }
        // libzip must have read the very records shown, in the order shown: else it
        // took another directory than the one reordered here.
        const zip_int64_t count = zip_get_num_entries(archive->zip, 0);
        const std::vector<std::uint64_t>& shown = archive->order;
        if (count < 0 || static_cast<std::uint64_t>(count) != shown.size())
            return failed(EnUnexpectedDirectory);
        std::string expected;
        for (zip_uint64_t index = 0; index < shown.size(); ++index) {
            if (!directory.nameAsLibzipReads(static_cast<std::size_t>(shown[index]), expected))
                continue;
            const char* name = zip_get_name(archive->zip, index, ZIP_FL_ENC_RAW);
            if (!name || expected != name)
                return failed(EnUnexpectedDirectory);
        }
        archive->source.forgetDirectory();
        // The comment follows the new version's end record, and readers that look for
        // that record from the file's end would take one in the comment instead.
        int commentLength = 0;
        const char* comment = zip_get_archive_comment(archive->zip, &commentLength, ZIP_FL_ENC_RAW);
        if (comment && commentLength > 0
            && std::string_view(comment, static_cast<std::size_t>(commentLength)).find("PK\x05\x06")
                   != std::string_view::npos)
            return failed(EnEndRecordInComment);
        // libzip writes a time outside the format's range as a wrong date.
        for (zip_uint64_t index = 0; index < shown.size(); ++index) {
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(archive->zip, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_MTIME))
                continue;
            const time_t writable = detail::writableTime(stat.mtime);
            if (writable != stat.mtime && zip_file_set_mtime(archive->zip, index, writable, 0) != 0)
                return failed(EnOther);
        }
        m_archive = std::move(archive);
        return true;
    } catch (const std::bad_alloc&) {
        return failed(EnOutOfMemory);
    }
}

bool ZipUpdate::ReplaceEntry(std::uint64_t index, const std::wstring& name, std::string content)
{
    m_failure = EnNone;
    if (!m_archive || m_archive->spoilt || m_archive->given) {
        m_failure = EnNotOpen;
        return false;
    }
    Archive& archive = *m_archive;
    const auto at = std::find(archive.order.begin(), archive.order.end(), index);
    const auto shown = static_cast<zip_uint64_t>(at - archive.order.begin());
    const QString wanted = QString::fromStdWString(name);
    const QByteArray bytes = wanted.toUtf8();
    // Another spelling of the name (its path's, say) gives way to the one wanted.
    const bool named = at != archive.order.end() && !wanted.isEmpty() && !bytes.contains('\0')
                       && (detail::entryName(archive.zip, shown) == wanted
                           || zip_file_rename(archive.zip, shown, bytes.constData(), ZIP_FL_ENC_UTF_8) == 0);
    if (!named) {
        archive.spoilt = true;
        m_failure = EnBadEntry;
        return false;
    }
    if (!archive.give(shown, std::move(content))) {
        archive.spoilt = true;
        m_failure = EnOther;
        return false;
    }
    return true;
}

bool ZipUpdate::AddEntry(const std::wstring& name, std::string content)
{
    m_failure = EnNone;
    if (!m_archive || m_archive->spoilt || m_archive->given) {
        m_failure = EnNotOpen;
        return false;
    }
    Archive& archive = *m_archive;
    const QString wanted = QString::fromStdWString(name);
    const QByteArray bytes = wanted.toUtf8();
    const zip_int64_t count = zip_get_num_entries(archive.zip, 0);
    bool taken = wanted.isEmpty() || bytes.contains('\0');
    for (zip_int64_t index = 0; index < count && !taken; ++index)
        taken = detail::entryName(archive.zip, static_cast<zip_uint64_t>(index)) == wanted;
    if (taken) {
        archive.spoilt = true;
        m_failure = EnBadEntry;
        return false;
    }
    // Added empty, then given its content as a replaced entry is.
    zip_source_t* empty = zip_source_buffer(archive.zip, nullptr, 0, 0);
    const zip_int64_t added = empty ? zip_file_add(archive.zip, bytes.constData(), empty, ZIP_FL_ENC_UTF_8) : -1;
    if (added < 0 && empty)
        zip_source_free(empty);
    if (added < 0 || !archive.give(static_cast<zip_uint64_t>(added), std::move(content))) {
        archive.spoilt = true;
        m_failure = EnOther;
        return false;
    }
    return true;
}

bool ZipUpdate::CloseZipFile()
{
    m_failure = EnNone;
    if (!m_archive || m_archive->spoilt || !m_archive->given) {
        m_archive.reset();
        m_failure = EnNotOpen;
        return false;
    }
    const std::unique_ptr<Archive> archive = std::move(m_archive);
    if (detail::isCancelled()) {
        m_failure = EnCancelled;
        return false;
    }
    detail::observeWriting(archive->zip);
    if (zip_close(archive->zip) == 0) {
        archive->zip = nullptr;
        return true;
    }
    // libzip has rolled the new version back; the archive goes with the object.
    const int code = zip_error_code_zip(zip_get_error(archive->zip));
    m_failure =
        code == ZIP_ER_CANCELLED ? EnCancelled : archive->faultOr(code == ZIP_ER_MEMORY ? EnOutOfMemory : EnOther);
    return false;
}

ZipUpdate::EnFailure ZipUpdate::GetFailure() const
{
    return m_failure;
}

std::uint64_t ZipUpdate::GetFailedEntry() const
{
    return m_failedEntry;
}

bool ZipUpdate::FindMisspeltEntry(FileAccess& files, std::uint64_t& index, std::string& nameBytes)
{
    try {
        detail::CentralDirectory directory;
        const auto readExactly = [&files](std::uint64_t offset, void* data, std::size_t length) {
            return files.ReadArchive(offset, data, length) == static_cast<std::int64_t>(length);
        };
        if (directory.read(files.ArchiveSize(), readExactly) != detail::CentralDirectory::Found::Read)
            return false;
        for (std::size_t record = 0; record < directory.count(); ++record) {
            if (directory.misspeltAsUtf8(record)) {
                index = record;
                nameBytes = directory.storedName(record);
                return true;
            }
        }
    } catch (const std::bad_alloc&) {
    }
    return false;
}

} // namespace orlabrix
