#include "ArchiveTarget.h"

#include "files/FileFlush.h"
#include "files/PrivateFile.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

namespace orlabrix::detail {

namespace {

// Big enough that a write to the system carries many of libzip's small ones.
constexpr int bufferSize = 1024 * 1024;
// How much may wait in the system's cache before it is asked to write it out: the
// final flush then only waits for the last of it.
constexpr qint64 writeBackStep = 16 * 1024 * 1024;

} // namespace

ArchiveTarget::ArchiveTarget(QString path) : m_path(std::move(path))
{
    zip_error_init(&m_error);
}

ArchiveTarget::~ArchiveTarget()
{
    if (!m_written)
        rollBack();
    zip_error_fini(&m_error);
}

zip_source_t* ArchiveTarget::source(zip_error_t* error)
{
    return zip_source_function_create(&ArchiveTarget::call, this, error);
}

zip_int64_t ArchiveTarget::call(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    return static_cast<ArchiveTarget*>(self)->handle(data, length, command);
}

bool ArchiveTarget::fail(int zipError, int systemError)
{
    zip_error_set(&m_error, zipError, systemError);
    return false;
}

zip_int64_t ArchiveTarget::handle(void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    switch (command) {
    case ZIP_SOURCE_SUPPORTS:
        // libzip wants a seekable source to open, though nothing is there to read.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                              ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                              ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
    case ZIP_SOURCE_STAT:
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL:
        // There is no archive here yet: libzip starts a new one.
        fail(ZIP_ER_READ, ENOENT);
        return -1;
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&m_error, data, length);
    case ZIP_SOURCE_BEGIN_WRITE:
        return begin() ? 0 : -1;
    case ZIP_SOURCE_WRITE:
        if (length > static_cast<zip_uint64_t>(std::numeric_limits<qint64>::max())) {
            fail(ZIP_ER_INVAL);
            return -1;
        }
        return write(static_cast<const char*>(data), static_cast<qint64>(length)) ? static_cast<zip_int64_t>(length)
                                                                                  : -1;
    case ZIP_SOURCE_SEEK_WRITE:
        return seek(data, length) ? 0 : -1;
    case ZIP_SOURCE_TELL_WRITE:
        return m_file.pos() + m_buffer.size();
    case ZIP_SOURCE_COMMIT_WRITE:
        return commit() ? 0 : -1;
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
        rollBack();
        return 0;
    default:
        fail(ZIP_ER_OPNOTSUPP);
        return -1;
    }
}

bool ArchiveTarget::begin()
{
    if (m_file.isOpen())
        return fail(ZIP_ER_INTERNAL);
    m_file.setFileName(m_path);
    // Created anew: whatever appeared at the path since the archive was opened
    // stays. Private: the archive may hold what others must not read.
    if (!openNewPrivateFile(m_file))
        return fail(ZIP_ER_OPEN, errno);
    m_created = true;
    m_buffer.reserve(bufferSize);
    m_end = 0;
    m_handedOn = 0;
    return true;
}

bool ArchiveTarget::write(const char* data, qint64 length)
{
    if (m_buffer.size() + length > bufferSize && !drain())
        return false;
    if (length >= bufferSize) {
        if (m_file.write(data, length) != length)
            return fail(ZIP_ER_WRITE);
    } else {
        m_buffer.append(data, static_cast<int>(length));
    }
    m_end = std::max(m_end, m_file.pos() + m_buffer.size());
    return true;
}

// Hands the buffer to the system, and every writeBackStep bytes asks it to start
// putting them on the disk.
bool ArchiveTarget::drain()
{
    if (!m_buffer.isEmpty()) {
        if (m_file.write(m_buffer) != m_buffer.size())
            return fail(ZIP_ER_WRITE);
        m_buffer.clear();
    }
    const qint64 reached = m_file.pos();
    if (reached - m_handedOn >= writeBackStep) {
        startWriteBack(m_file.handle(), m_handedOn, reached - m_handedOn);
        m_handedOn = reached;
    }
    return true;
}

bool ArchiveTarget::seek(void* data, zip_uint64_t length)
{
    if (!drain())
        return false;
    const zip_int64_t offset = zip_source_seek_compute_offset(static_cast<zip_uint64_t>(m_file.pos()),
                                                              static_cast<zip_uint64_t>(m_end), data, length, &m_error);
    if (offset < 0)
        return false;
    if (!m_file.seek(offset))
        return fail(ZIP_ER_SEEK);
    return true;
}

bool ArchiveTarget::commit()
{
    if (!drain())
        return false;
    const bool flushed = flushToDisk(m_file.handle());
    m_file.close();
    if (!flushed || m_file.error() != QFileDevice::NoError)
        return fail(ZIP_ER_WRITE);
    m_written = true;
    return true;
}

void ArchiveTarget::rollBack()
{
    m_file.close();
    m_buffer.clear();
    if (m_created) {
        QFile::remove(m_path); // a file opened by its descriptor forgets its name
        m_created = false;
    }
    m_written = false;
}

} // namespace orlabrix::detail
