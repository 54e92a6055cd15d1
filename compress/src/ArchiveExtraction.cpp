#include "ArchiveExtraction.h"

#include "EntryExtraction.h"
#include "EntryHandover.h"
#include "EntryShadowing.h"
#include "Progress.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace orlabrix::detail {

namespace {

// A libzip handle must not be shared between threads, so each reader opens the
// archive on its own, and each handle holds the whole central directory, some 300
// bytes an entry: readers are as many as the cores, at most maxWorkers, and fewer for
// archives of many entries, so that all handles together hold at most
// directoryBudget entries (a handle's memory, freed by another thread, is not used
// again by the writing that follows). Some of the cores this leaves idle write
// files: creating a file costs more than reading a small entry, so readers hand
// small entries on, read into memory, and write only the large ones themselves.
// More than maxWriters mostly wait for each other in the file system.
constexpr unsigned maxWorkers = 8;
constexpr unsigned maxWriters = 3;
constexpr zip_uint64_t directoryBudget = 16000;
// Below this many bytes, starting workers costs more than it saves.
constexpr zip_uint64_t parallelFrom = 8 * 1024 * 1024;
// An entry declared no larger is handed on to a writer.
constexpr zip_uint64_t handedOnUpTo = 64 * 1024;

// The file written for each entry, at the entry's index; noFile where none was: one
// array that every thread fills, so that no thread holds a list of its own.
constexpr zip_uint64_t noFile = ~zip_uint64_t(0);
using Written = std::vector<ExtractedFile>;

struct Shared
{
    Shared(const std::vector<TakenEntry>& all, const QString& into, zip_uint64_t bytes, bool handing)
        : entries(all), folder(into), written(all.size(), ExtractedFile{noFile, {}}), total(bytes), handsOn(handing)
    {}

    const std::vector<TakenEntry>& entries;
    const QString& folder;
    Written written;
    zip_uint64_t total = 0;
    bool handsOn = false; // writers take the small entries
    std::atomic<zip_uint64_t> next{0};
    std::atomic<zip_uint64_t> done{0};
    std::atomic<bool> failed{false};
    // The caller's, for the helpers to stop by as the caller's thread does.
    const std::atomic<bool>* cancellation = cancellationFlag();
    Handover handover;

    void fail()
    {
        failed = true;
        handover.fail();
    }
};

struct Threads
{
    unsigned readers = 1;
    unsigned writers = 0;
};

Threads threadCount(zip_uint64_t count, zip_uint64_t total)
{
    if (count < 2 || total < parallelFrom)
        return {};
    const zip_uint64_t cores = std::max(1u, std::thread::hardware_concurrency());
    const zip_uint64_t all = std::min({cores, zip_uint64_t{maxWorkers}, count});
    const zip_uint64_t byMemory = 1 + directoryBudget / count;
    const auto readers = static_cast<unsigned>(std::min(all, byMemory));
    return {readers, std::min(static_cast<unsigned>(all) - readers, maxWriters)};
}

// Takes entries from the shared queue until it is empty or a worker failed.
// reports is set for the calling thread only, which alone may tell the observer.
void read(zip_t* zip, Shared& shared, bool reports)
{
    for (;;) {
        if (shared.failed)
            return;
        const zip_uint64_t index = shared.next++;
        if (index >= shared.entries.size())
            return;
        const TakenEntry& entry = shared.entries[index];
        if (entry.shadowed)
            continue;
        const QString name = entryName(zip, index);
        if (shared.handsOn && entry.sizeKnown && entry.size <= handedOnUpTo) {
            HandedOn item{index, {}};
            if (!readScratchEntry(zip, index, shared.folder, name, item.entry)) {
                shared.fail();
                return;
            }
            if (!item.entry.target.isEmpty() && !shared.handover.put(std::move(item)))
                return;
        } else {
            std::optional<FileIdentity> identity;
            if (!extractScratchEntry(zip, index, shared.folder, name, identity)) {
                shared.fail();
                return;
            }
            if (identity)
                shared.written[index] = ExtractedFile{index, *identity};
        }
        const zip_uint64_t done = shared.done += entry.size;
        if (reports && shared.total > 0)
            reportProgress(ProgressStep::Extracting, double(done) / double(shared.total));
    }
}

// Writes what the readers hand on until they are done, a worker failed, or the
// flag stops the extraction: readers that are done no longer look at it, and the
// queue may still hold many entries.
void write(Shared& shared)
{
    HandedOn item;
    for (;;) {
        if (isCancelled()) {
            shared.fail();
            return;
        }
        if (!shared.handover.take(item))
            return;
        std::optional<FileIdentity> identity;
        if (!writeScratchEntry(item.entry, identity)) {
            shared.fail();
            return;
        }
        if (identity)
            shared.written[item.index] = ExtractedFile{item.index, *identity};
    }
}

// Tells the writers that a reader is done, on every way out of its share.
struct ReaderDone
{
    Shared& shared;
    ~ReaderDone() { shared.handover.readerDone(); }
};

// Joins the helpers on every way out, so that none outlives the call, not even
// when the calling thread's share ends in an exception.
struct Helpers
{
    Shared& shared;
    std::vector<std::thread> threads;
    std::vector<std::exception_ptr> errors;

    ~Helpers()
    {
        if (std::any_of(threads.begin(), threads.end(), [](const std::thread& t) { return t.joinable(); }))
            shared.fail();
        join();
    }

    void join()
    {
        for (std::thread& thread : threads) {
            if (thread.joinable())
                thread.join();
        }
    }

    // The calling thread is the first reader; it counts among readers.
    void start(const ArchiveFile& file, Threads count)
    {
        const unsigned helpers = count.readers - 1 + count.writers;
        errors.resize(helpers);
        shared.handover.expectReaders(count.readers);
        threads.reserve(helpers);
        for (unsigned i = 0; i < helpers; ++i) {
            if (i < count.readers - 1)
                threads.emplace_back([this, &file, i] { guarded(i, [&] { readAgain(file); }); });
            else
                threads.emplace_back([this, i] { guarded(i, [&] { write(shared); }); });
        }
    }

    template <typename Share>
    void guarded(unsigned i, Share share)
    {
        setCancellationFlag(shared.cancellation);
        try {
            share();
        } catch (...) {
            errors[i] = std::current_exception();
            shared.fail();
        }
    }

    void readAgain(const ArchiveFile& file)
    {
        const ReaderDone done{shared};
        ArchiveFile again;
        const std::unique_ptr<zip_t, void (*)(zip_t*)> zip(reopenArchive(file, again), zip_discard);
        if (!zip) {
            shared.fail();
            return;
        }
        read(zip.get(), shared, false);
    }
};

} // namespace

bool takeAll(zip_t* archive, const ArchiveFile& file, const QString& folder, ExtractionRecord& extracted,
             bool& shadowed)
{
    extracted.clear();
    shadowed = false;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const zip_int64_t found = zip_get_num_entries(archive, 0);
    const zip_uint64_t count = found < 0 ? 0 : static_cast<zip_uint64_t>(found);

    std::vector<TakenEntry> entries(count);
    zip_uint64_t total = 0;
    for (zip_uint64_t index = 0; index < count; ++index) {
        TakenEntry& entry = entries[index];
        if (!isExtractable(archive, index, entryName(archive, index)))
            return false;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
            entry.size = stat.size;
            entry.sizeKnown = true;
        }
        total += entry.size;
    }
    shadowed = markShadowed(archive, entries);

    const Threads threads = threadCount(count, total);
    if (threads.readers > 1) {
        // The folders first, from here: readers that made them would race. Writers
        // make none: a lone reader makes an entry's folders before it hands it on.
        for (zip_uint64_t index = 0; index < count; ++index) {
            QString target;
            if (!entries[index].shadowed && !prepareTarget(archive, index, folder, entryName(archive, index), target))
                return false;
        }
    }

    Shared shared(entries, folder, total, threads.writers > 0);
    {
        Helpers helpers{shared, {}, {}};
        helpers.start(file, threads);
        {
            const ReaderDone done{shared};
            read(archive, shared, isProgressObserved());
        }
        // Then the calling thread helps write what is left.
        if (threads.writers > 0)
            write(shared);
        helpers.join();
        for (const std::exception_ptr& error : helpers.errors) {
            if (error)
                std::rethrow_exception(error);
        }
        if (shared.failed)
            return false;
    }
    Written& written = shared.written;
    written.erase(std::remove_if(written.begin(), written.end(),
                                 [](const ExtractedFile& item) { return item.index == noFile; }),
                  written.end());
    extracted.assign(std::move(written));
    reportProgress(ProgressStep::Extracting, 1);
    return true;
}

} // namespace orlabrix::detail
