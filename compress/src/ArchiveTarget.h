#ifndef ORLABRIX_COMPRESS_ARCHIVETARGET_H
#define ORLABRIX_COMPRESS_ARCHIVETARGET_H

#include <zip.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace orlabrix::detail {

// The file that libzip writes a new archive into, in place of its own: created
// where nothing stands (never replacing anything), written through a large buffer,
// handed to the disk while it grows, flushed to the disk before the archive counts
// as written, and removed when libzip gives up on it. libzip's own file target
// renames a temporary file over the path without any flush.
class ArchiveTarget
{
public:
    explicit ArchiveTarget(QString path);
    ~ArchiveTarget();
    ArchiveTarget(const ArchiveTarget&) = delete;
    ArchiveTarget& operator=(const ArchiveTarget&) = delete;

    // A libzip source on this target, for zip_open_from_source; the target must
    // outlive the archive opened on it.
    zip_source_t* source(zip_error_t* error);

    // True once libzip committed the archive and it is on the disk.
    bool isWritten() const { return m_written; }

private:
    static zip_int64_t call(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command);
    zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command);
    bool fail(int zipError, int systemError = 0);
    bool begin();
    bool write(const char* data, qint64 length);
    bool drain();
    bool seek(void* data, zip_uint64_t length);
    bool commit();
    void rollBack();

    QString m_path;
    QFile m_file;
    QByteArray m_buffer;
    qint64 m_end = 0;      // the file's length, buffered bytes included
    qint64 m_handedOn = 0; // where the last early write-back ended
    bool m_created = false;
    bool m_written = false;
    zip_error_t m_error;
};

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_ARCHIVETARGET_H
