#ifndef ORLABRIX_COMPRESS_READRECORDER_H
#define ORLABRIX_COMPRESS_READRECORDER_H

#include "ArchiveFile.h"
#include "Progress.h"
#include "ZipInputLayout.h"

#include <zip.h>

#include <functional>
#include <memory>
#include <vector>

namespace orlabrix::detail {

// libzip tells no offsets, so the layout is taken from where it reads: each seek
// starts a run, and the bytes read from there before the next seek belong to it.
struct ReadRun
{
    zip_uint64_t start = 0;
    zip_uint64_t length = 0;
};

// What libzip reads an archive through while its layout is taken: where it reads, and
// whether the caller wants the reading to stop; afterwards it only passes the reads on.
struct Recorder
{
    zip_source_t* inner = nullptr;
    zip_error_t error;
    zip_uint64_t position = 0;
    zip_uint64_t size = 0;
    std::vector<ReadRun> runs;
    const std::function<bool()>* keepGoing = nullptr;
    unsigned long calls = 0;
    bool stopped = false;
    bool recording = true; // off once the layout is read: then it only passes reads on

    explicit Recorder(const std::function<bool()>& wanted) : keepGoing(&wanted) { zip_error_init(&error); }

    // Stops noting reads and asking whether to go on, for an archive kept open.
    void passOn()
    {
        recording = false;
        keepGoing = nullptr;
        std::vector<ReadRun>().swap(runs);
    }

    // Whether the caller wants the reading to end: the flag at every read, the
    // caller's function (which may cost more) at every 256th.
    bool stop()
    {
        if (!recording)
            return false;
        if (!stopped && (isCancelled() || (*keepGoing && ++calls % 256 == 0 && !(*keepGoing)())))
            stopped = true;
        return stopped;
    }
    // ZIP_SOURCE_READ and ZIP_SOURCE_SEEK, passed on to inner and noted.
    zip_int64_t read(void* data, zip_uint64_t length);
    zip_int64_t seek(void* data, zip_uint64_t length);

    ~Recorder()
    {
        zip_source_free(inner);
        zip_error_fini(&error);
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
};

struct RecorderRelease
{
    void operator()(Recorder* recorder) const;
};
using RecorderHandle = std::unique_ptr<Recorder, RecorderRelease>;

// The archive's file opened again, through a recorder, if it is still the file that
// was opened (any file that stands at its path, for a first open, which fills in its
// identity); else failure says why. The recorder must outlive the archive.
zip_t* openRecorded(ArchiveFile& file, bool first, Recorder& recorder, int flags, int& errorCode,
                    ArchiveLayout::EnFailure& failure);

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_READRECORDER_H
