/*
 * Answers libzip's source commands for an archive under update: reads come from the old version,
 * writes go to the new one. call() passes each command to handle(); read() splits a request
 * between m_reads and the reordered directory, while write() gathers bytes that flushWrites()
 * hands to the FileAccess. reorder() has to come before libzip reads the directory and
 * forgetDirectory() after it. m_error holds the latest error for libzip, m_fault the first fault
 * for the caller.
 */
#include "UpdateSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace orlabrix::detail {

namespace {

constexpr std::size_t pendingWrites = 1024 * 1024;

} // namespace

UpdateSource::UpdateSource(ZipUpdate::FileAccess& files, std::uint64_t size)
    : m_files(files), m_size(size),
      m_reads([&files](std::uint64_t offset, void* data,
                       std::size_t length) { return files.ReadArchive(offset, data, length); },
              size)
{
    zip_error_init(&m_error);
}

UpdateSource::~UpdateSource()
{
    zip_error_fini(&m_error);
}

// Only pointers are kept, so order must live as long as directory. With records of 50, 60 and 70
// bytes and the order 2, 0, 1, the shown starts are 0, 70 and 120.
void UpdateSource::reorder(const CentralDirectory& directory, const std::vector<std::uint64_t>& order)
{
    m_directory = &directory;
    m_order = &order;
    m_directoryOffset = directory.offset();
    m_directorySize = directory.size();
    m_shownStarts.clear();
    m_shownStarts.reserve(order.size());
    std::uint64_t at = 0;
    for (const std::uint64_t record : order) {
        m_shownStarts.push_back(at);
        at += directory.length(static_cast<std::size_t>(record));
    }
}

void UpdateSource::forgetDirectory()
{
    m_directory = nullptr;
    m_order = nullptr;
    // The offset and size stay set, so that read() still recognises the directory's range and the
    // read is refused instead of giving the file's own order.
    m_directoryForgotten = true;
    std::vector<std::uint64_t>().swap(m_shownStarts);
}

zip_source_t* UpdateSource::create(zip_error_t* error)
{
    return zip_source_function_create(&UpdateSource::call, this, error);
}

zip_int64_t UpdateSource::call(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    // No exception may pass through libzip's C code; growing m_pending or the window of m_reads
    // can throw this one.
    try {
        return static_cast<UpdateSource*>(self)->handle(data, length, command);
    } catch (const std::bad_alloc&) {
        return static_cast<UpdateSource*>(self)->fail(Fault::Memory, ZIP_ER_MEMORY);
    }
}

zip_int64_t UpdateSource::fail(Fault fault, int code)
{
    if (m_fault == Fault::None)
        m_fault = fault;
    zip_error_set(&m_error, code, fault == Fault::Memory ? 0 : EIO);
    return -1;
}

zip_int64_t UpdateSource::handle(void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    switch (command) {
    case ZIP_SOURCE_OPEN:
        m_position = 0;
        return 0;
    case ZIP_SOURCE_READ:
        return read(static_cast<char*>(data), length);
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &m_error);
        if (!stat)
            return -1;
        zip_stat_init(stat);
        stat->size = m_size;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&m_error, data, length);
    case ZIP_SOURCE_FREE:
        return 0; // the object is the caller's
    case ZIP_SOURCE_SEEK: {
        // Refuses a target outside 0 to m_size. An offset of -22 from the end of 1000 bytes gives
        // 978.
        const zip_int64_t to = zip_source_seek_compute_offset(m_position, m_size, data, length, &m_error);
        if (to < 0)
            return -1;
        m_position = static_cast<std::uint64_t>(to);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(m_position);
    case ZIP_SOURCE_BEGIN_WRITE:
        m_pending.clear();
        m_pendingAt = m_writePosition = m_written = 0;
        if (!m_files.CreateNewVersion())
            return fail(Fault::Write, ZIP_ER_OPEN);
        // Set only once there is a new version, so a rollback discards nothing that was not
        // created.
        m_writing = true;
        return 0;
    case ZIP_SOURCE_WRITE:
        return write(static_cast<const char*>(data), length);
    case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t to = zip_source_seek_compute_offset(m_writePosition, m_written, data, length, &m_error);
        // The target lies within what is written so far, or at its end. The waiting bytes belong
        // before the move, so they go out first.
        if (to < 0 || !flushWrites())
            return -1;
        m_writePosition = m_pendingAt = static_cast<std::uint64_t>(to);
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
        return static_cast<zip_int64_t>(m_writePosition);
    case ZIP_SOURCE_COMMIT_WRITE:
        if (!flushWrites())
            return -1;
        // Cleared before finishing: a failure there discards the version at once, and a later
        // rollback must not do so again. When the flush above fails it stays set, and the
        // discarding is left to the rollback.
        m_writing = false;
        if (!m_files.FinishNewVersion()) {
            m_files.DiscardNewVersion();
            return fail(Fault::Write, ZIP_ER_WRITE);
        }
        return 0;
    case ZIP_SOURCE_ROLLBACK_WRITE:
        m_pending.clear();
        if (m_writing)
            m_files.DiscardNewVersion();
        m_writing = false;
        return 0;
    case ZIP_SOURCE_ACCEPT_EMPTY:
        return 0; // an empty file is no archive
    case ZIP_SOURCE_REMOVE:
        // Only asked for an archive left without entries, which an update never is.
        zip_error_set(&m_error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE,
                                              ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                              ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_REMOVE, ZIP_SOURCE_ACCEPT_EMPTY,
                                              -1);
    default:
        zip_error_set(&m_error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

zip_int64_t UpdateSource::read(char* data, zip_uint64_t length)
{
    if (m_position >= m_size)
        return 0;
    const std::uint64_t wanted = std::min<std::uint64_t>(length, m_size - m_position);
    std::uint64_t done = 0;
    // With the directory at 1000 to 1300 in a file of 1322 bytes, 500 bytes asked for at 900
    // become 422: 100 from the file, 300 from the directory and 22 from the file. Until reorder()
    // both bounds are 0 and one piece covers it all.
    while (done < wanted) {
        const std::uint64_t at = m_position + done;
        const std::uint64_t directoryEnd = m_directoryOffset + m_directorySize;
        const bool inDirectory = at >= m_directoryOffset && at < directoryEnd;
        // Up to the next boundary of the directory, where one kind of read ends.
        const std::uint64_t boundary =
            inDirectory ? directoryEnd : (at < m_directoryOffset ? m_directoryOffset : m_size);
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(wanted - done, boundary - at));
        if (inDirectory ? !readDirectory(at, data + done, piece) : !m_reads.read(at, data + done, piece))
            return fail(Fault::Read, ZIP_ER_READ);
        done += piece;
    }
    m_position += done;
    return static_cast<zip_int64_t>(done);
}

bool UpdateSource::readDirectory(std::uint64_t offset, char* data, std::size_t length)
{
    if (!m_directory) {
        // Only a directory that was never shown, or was forgotten, once libzip read it.
        return !m_directoryForgotten && m_reads.read(offset, data, length);
    }
    std::uint64_t within = offset - m_directoryOffset;
    // The last start not beyond within belongs to the record holding it; the first start is 0, so
    // there is one to step back to. With starts 0, 70 and 120, byte 100 falls 30 bytes into the
    // second shown record.
    auto shown = std::upper_bound(m_shownStarts.begin(), m_shownStarts.end(), within) - 1;
    while (length > 0) {
        const auto position = static_cast<std::size_t>(shown - m_shownStarts.begin());
        const auto record = static_cast<std::size_t>((*m_order)[position]);
        const std::uint64_t intoRecord = within - *shown;
        const auto piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(length, m_directory->length(record) - intoRecord));
        std::memcpy(data, m_directory->bytes() + m_directory->start(record) + intoRecord, piece);
        data += piece;
        within += piece;
        length -= piece;
        ++shown;
    }
    return true;
}

zip_int64_t UpdateSource::write(const char* data, zip_uint64_t length)
{
    // m_pending is one unbroken run from m_pendingAt; bytes that would not continue it need a run
    // of their own.
    if (m_writePosition != m_pendingAt + m_pending.size()) {
        if (!flushWrites())
            return -1;
        m_pendingAt = m_writePosition;
    }
    // With 1,000,000 bytes waiting, 100,000 more would pass 1,048,576, so the waiting ones go out
    // first. A write of the full size or more therefore finds m_pending empty and can go straight
    // out.
    if (m_pending.size() + length > pendingWrites && !flushWrites())
        return -1;
    if (length >= pendingWrites) {
        if (!m_files.WriteNewVersion(m_writePosition, data, static_cast<std::size_t>(length)))
            return fail(Fault::Write, ZIP_ER_WRITE);
        m_pendingAt = m_writePosition + length;
    } else {
        m_pending.insert(m_pending.end(), data, data + length);
    }
    m_writePosition += length;
    // Writing over earlier bytes does not shorten the version: 30 bytes at 100 in 5000 leave it at
    // 5000.
    m_written = std::max(m_written, m_writePosition);
    return static_cast<zip_int64_t>(length);
}

bool UpdateSource::flushWrites()
{
    if (!m_pending.empty()) {
        if (!m_files.WriteNewVersion(m_pendingAt, m_pending.data(), m_pending.size())) {
            // The error is set here, so callers only return -1; the bytes stay in m_pending.
            fail(Fault::Write, ZIP_ER_WRITE);
            return false;
        }
        m_pendingAt += m_pending.size();
        m_pending.clear();
    }
    return true;
}

} // namespace orlabrix::detail
