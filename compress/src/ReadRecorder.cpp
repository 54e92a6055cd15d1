#include "ReadRecorder.h"

#include <cstdio>

namespace orlabrix::detail {

namespace {

using Failure = ArchiveLayout::EnFailure;

zip_int64_t record(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* recorder = static_cast<Recorder*>(userdata);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        if (zip_source_open(recorder->inner) < 0)
            return -1;
        recorder->position = 0;
        if (recorder->recording)
            recorder->runs.push_back({0, 0});
        return 0;
    case ZIP_SOURCE_READ:
        return recorder->read(data, length);
    case ZIP_SOURCE_CLOSE:
        return zip_source_close(recorder->inner);
    case ZIP_SOURCE_STAT:
        if (zip_source_stat(recorder->inner, static_cast<zip_stat_t*>(data)) < 0)
            return -1;
        return sizeof(zip_stat_t);
    case ZIP_SOURCE_ERROR:
        if (zip_error_code_zip(&recorder->error) != ZIP_ER_OK)
            return zip_error_to_data(&recorder->error, data, length);
        return zip_error_to_data(zip_source_error(recorder->inner), data, length);
    case ZIP_SOURCE_FREE:
        return 0; // the recorder is the caller's
    case ZIP_SOURCE_SEEK:
        return recorder->seek(data, length);
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(recorder->position);
    case ZIP_SOURCE_ACCEPT_EMPTY:
        return 0; // an empty file is no archive
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_ACCEPT_EMPTY, -1);
    default:
        zip_error_set(&recorder->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// What a failed open of libzip's says of the file opened through recorder.
Failure failureOf(const Recorder& recorder, int errorCode)
{
    if (recorder.stopped)
        return Failure::EnStopped;
    return errorCode == ZIP_ER_MEMORY ? Failure::EnOutOfMemory : Failure::EnCannotRead;
}

} // namespace

zip_int64_t Recorder::read(void* data, zip_uint64_t length)
{
    if (stop()) {
        zip_error_set(&error, ZIP_ER_CANCELLED, 0);
        return -1;
    }
    const zip_int64_t got = zip_source_read(inner, data, length);
    if (got > 0) {
        if (recording)
            runs.back().length += static_cast<zip_uint64_t>(got);
        position += static_cast<zip_uint64_t>(got);
    }
    return got;
}

zip_int64_t Recorder::seek(void* data, zip_uint64_t length)
{
    if (stop()) {
        zip_error_set(&error, ZIP_ER_CANCELLED, 0);
        return -1;
    }
    const zip_int64_t to = zip_source_seek_compute_offset(position, size, data, length, &error);
    if (to < 0 || zip_source_seek(inner, to, SEEK_SET) < 0)
        return -1;
    position = static_cast<zip_uint64_t>(to);
    if (recording)
        runs.push_back({position, 0});
    return 0;
}

void RecorderRelease::operator()(Recorder* recorder) const
{
    delete recorder;
}

zip_t* openRecorded(ArchiveFile& file, bool first, Recorder& recorder, int flags, int& errorCode, Failure& failure)
{
    errorCode = ZIP_ER_OPEN;
    failure = Failure::EnCannotOpen;
    const qintptr handle = openForReading(file.path);
    if (handle == -1)
        return nullptr;
    const std::optional<FileIdentity> identity = fileIdentityOfHandle(handle);
    if (identity && first)
        file.identity = *identity;
    if (!identity || !(*identity == file.identity)) {
        closeFile(handle);
        failure = identity ? Failure::EnChanged : Failure::EnCannotRead;
        return nullptr;
    }
    file.handle = handle;
    zip_error_t error;
    zip_error_init(&error);
    recorder.inner = createFileSource(handle, static_cast<std::uint64_t>(identity->size), &error);
    if (!recorder.inner) {
        failure = zip_error_code_zip(&error) == ZIP_ER_MEMORY ? Failure::EnOutOfMemory : Failure::EnCannotRead;
        zip_error_fini(&error);
        return nullptr;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(recorder.inner, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
        recorder.size = stat.size;
    zip_source_t* source = zip_source_function_create(&record, &recorder, &error);
    zip_t* zip = source ? zip_open_from_source(source, flags, &error) : nullptr;
    errorCode = zip_error_code_zip(&error);
    failure = zip ? Failure::EnLaidOut : failureOf(recorder, errorCode);
    zip_error_fini(&error);
    if (!zip && source)
        zip_source_free(source);
    return zip;
}

} // namespace orlabrix::detail
