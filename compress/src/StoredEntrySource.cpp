#include "StoredEntrySource.h"

#include <new>

namespace orlabrix::detail {

namespace {

// One entry's: 24 bytes, of which a million are held until the archive is written.
struct State
{
    StoredEntries* shared;
    zip_uint64_t index;
    zip_source_t* open; // libzip's source, while the entry is read
};

zip_int64_t failedBy(State& state, zip_source_t* inner)
{
    const zip_error_t* error = zip_source_error(inner);
    zip_error_set(&state.shared->error(), zip_error_code_zip(error), zip_error_code_system(error));
    return -1;
}

zip_int64_t failWith(State& state, int code)
{
    zip_error_set(&state.shared->error(), code, 0);
    return -1;
}

// Asks libzip's source of the entry, the open one or one made for the question.
template <typename Ask>
zip_int64_t ask(State& state, Ask question)
{
    if (state.open)
        return question(state.open) < 0 ? failedBy(state, state.open) : 0;
    zip_source_t* inner = state.shared->make(state.index);
    if (!inner)
        return -1;
    const zip_int64_t result = question(inner) < 0 ? failedBy(state, inner) : 0;
    zip_source_free(inner);
    return result;
}

zip_int64_t call(void* userData, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    State& state = *static_cast<State*>(userData);
    switch (command) {
    case ZIP_SOURCE_OPEN: {
        if (state.open)
            return 0;
        zip_source_t* inner = state.shared->make(state.index);
        if (!inner)
            return -1;
        if (zip_source_open(inner) < 0) {
            failedBy(state, inner);
            zip_source_free(inner);
            return -1;
        }
        state.open = inner;
        return 0;
    }
    case ZIP_SOURCE_READ: {
        if (!state.open)
            return failWith(state, ZIP_ER_INTERNAL);
        const zip_int64_t read = zip_source_read(state.open, data, length);
        return read < 0 ? failedBy(state, state.open) : read;
    }
    case ZIP_SOURCE_CLOSE:
        if (state.open) {
            zip_source_close(state.open);
            zip_source_free(state.open);
            state.open = nullptr;
        }
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        if (length < sizeof *stat)
            return failWith(state, ZIP_ER_INVAL);
        const zip_int64_t result = ask(state, [stat](zip_source_t* inner) { return zip_source_stat(inner, stat); });
        // The name lives in from's directory; nothing here needs it.
        stat->valid &= ~zip_uint64_t{ZIP_STAT_NAME};
        stat->name = nullptr;
        return result;
    }
#if LIBZIP_VERSION_MAJOR > 1 || LIBZIP_VERSION_MINOR >= 7
    // The entry's text flag and the flags of its compression come with it.
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
        auto* attributes = static_cast<zip_file_attributes_t*>(data);
        if (length < sizeof *attributes)
            return failWith(state, ZIP_ER_INVAL);
        const zip_int64_t result =
            ask(state, [attributes](zip_source_t* inner) { return zip_source_get_file_attributes(inner, attributes); });
        return result < 0 ? -1 : zip_int64_t{sizeof *attributes};
    }
#endif
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&state.shared->error(), data, length);
    case ZIP_SOURCE_FREE:
        if (state.open)
            zip_source_free(state.open);
        delete &state;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
#if LIBZIP_VERSION_MAJOR > 1 || LIBZIP_VERSION_MINOR >= 7
        return ZIP_SOURCE_SUPPORTS_READABLE | zip_source_make_command_bitmap(ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
#else
        return ZIP_SOURCE_SUPPORTS_READABLE;
#endif
    default:
        return failWith(state, ZIP_ER_OPNOTSUPP);
    }
}

} // namespace

StoredEntries::StoredEntries(zip_t* into, zip_t* from) : m_into(into), m_from(from)
{
    zip_error_init(&m_error);
}

StoredEntries::~StoredEntries()
{
    zip_error_fini(&m_error);
}

zip_source_t* StoredEntries::make(zip_uint64_t index)
{
    zip_source_t* inner = zip_source_zip(m_into, m_from, index, ZIP_FL_COMPRESSED, 0, -1);
    if (!inner) {
        const zip_error_t* error = zip_get_error(m_into);
        zip_error_set(&m_error, zip_error_code_zip(error), zip_error_code_system(error));
    }
    return inner;
}

zip_source_t* StoredEntries::source(zip_uint64_t index)
{
    // Refused now rather than when into is written.
    zip_source_t* probe = make(index);
    if (!probe)
        return nullptr;
    zip_source_free(probe);
    auto* state = new (std::nothrow) State{this, index, nullptr};
    if (!state)
        return nullptr;
    zip_source_t* source = zip_source_function(m_into, &call, state);
    if (!source)
        delete state;
    return source;
}

} // namespace orlabrix::detail
