#include "ArchiveExtraction.h"

#include "EntryExtraction.h"
#include "EntryName.h"
#include "Progress.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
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
// An entry declared no larger is handed on; those waiting hold at most queueBytes,
// each counted with what its path and header cost beside its bytes (so that a
// million empty files wait in bounded memory too).
constexpr zip_uint64_t handedOnUpTo = 64 * 1024;
constexpr zip_uint64_t queueBytes = 16 * 1024 * 1024;
constexpr zip_uint64_t itemCost = 512;

struct Entry
{
    zip_uint64_t size = 0;
    bool sizeKnown = false;
    bool shadowed = false; // a later entry of a path already taken
};

// The file written for each entry, at the entry's index; noFile where none was: one
// array that every thread fills, so that no thread holds a list of its own.
constexpr zip_uint64_t noFile = ~zip_uint64_t(0);
using Written = std::vector<ExtractedFile>;

struct HandedOn
{
    zip_uint64_t index = 0;
    ScratchEntry entry;
};

// Small entries read by the readers, waiting for a writer.
class Handover
{
public:
    // False when the extraction failed meanwhile.
    bool put(HandedOn&& item)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const zip_uint64_t size = cost(item);
        m_changed.wait(lock, [&] { return m_failed || m_bytes == 0 || m_bytes + size <= queueBytes; });
        if (m_failed)
            return false;
        m_bytes += size;
        m_items.push_back(std::move(item));
        m_changed.notify_all();
        return true;
    }

    // False when nothing more will come, or the extraction failed.
    bool take(HandedOn& item)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_failed || !m_items.empty() || m_readers == 0; });
        if (m_failed || m_items.empty())
            return false;
        item = std::move(m_items.front());
        m_items.pop_front();
        m_bytes -= cost(item);
        m_changed.notify_all();
        return true;
    }

    void expectReaders(unsigned count)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_readers = count;
    }

    void readerDone()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        --m_readers;
        m_changed.notify_all();
    }

    void fail()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_failed = true;
        m_changed.notify_all();
    }

private:
    static zip_uint64_t cost(const HandedOn& item)
    {
        return itemCost + static_cast<zip_uint64_t>(item.entry.bytes.size());
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<HandedOn> m_items;
    zip_uint64_t m_bytes = 0;
    unsigned m_readers = 0;
    bool m_failed = false;
};

struct Shared
{
    Shared(const std::vector<Entry>& all, const QString& into, zip_uint64_t bytes, bool handing)
        : entries(all), folder(into), written(all.size(), ExtractedFile{noFile, {}}), total(bytes), handsOn(handing)
    {}

    const std::vector<Entry>& entries;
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
        const Entry& entry = shared.entries[index];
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

// A new archive names an entry by its path on disk, which must be its stored name,
// and holds no bytes in a folder entry: such entries would come back otherwise.
bool givenBackAsStored(const QString& path, const QString& name, const Entry& entry)
{
    return path == name && !(name.endsWith(QLatin1Char('/')) && entry.size > 0);
}

// A later entry of a path already taken (however it is spelt) would replace the
// first one on disk, while GoToEntry finds the first: the first wins here too. The
// paths are compared by their hashes, sorted with the entries' indices, and spelt
// out again only where hashes meet, so that no set of a million paths is held.
bool markShadowed(zip_t* archive, std::vector<Entry>& entries)
{
    bool shadowed = false;
    std::vector<std::pair<std::size_t, zip_uint64_t>> byPath;
    byPath.reserve(entries.size());
    for (zip_uint64_t index = 0; index < entries.size(); ++index) {
        const QString name = entryName(archive, index);
        const QString path = landingPath(name);
        shadowed = shadowed || !givenBackAsStored(path, name, entries[index]);
        byPath.emplace_back(qHash(path), index);
    }
    std::sort(byPath.begin(), byPath.end());
    for (auto run = byPath.begin(); run != byPath.end();) {
        const auto runEnd = std::find_if(run, byPath.end(), [&](const auto& item) { return item.first != run->first; });
        if (runEnd - run > 1) {
            std::vector<QString> taken;
            for (auto item = run; item != runEnd; ++item) {
                const QString path = landingPath(entryName(archive, item->second));
                const bool seen = std::find(taken.begin(), taken.end(), path) != taken.end();
                entries[item->second].shadowed = seen;
                shadowed = shadowed || seen;
                if (!seen)
                    taken.push_back(path);
            }
        }
        run = runEnd;
    }
    return shadowed;
}

bool isBefore(const ExtractedFile& a, const ExtractedFile& b)
{
    return std::make_pair(a.identity.device, a.identity.file) < std::make_pair(b.identity.device, b.identity.file);
}

} // namespace

void ExtractionRecord::assign(std::vector<ExtractedFile> files)
{
    std::sort(files.begin(), files.end(), isBefore);
    files.shrink_to_fit();
    m_files = std::move(files);
}

const ExtractedFile* ExtractionRecord::find(quint64 device, quint64 file) const
{
    ExtractedFile wanted;
    wanted.identity.device = device;
    wanted.identity.file = file;
    const auto found = std::lower_bound(m_files.begin(), m_files.end(), wanted, isBefore);
    if (found == m_files.end() || found->identity.device != device || found->identity.file != file)
        return nullptr;
    return &*found;
}

bool takeAll(zip_t* archive, const ArchiveFile& file, const QString& folder, ExtractionRecord& extracted,
             bool& shadowed)
{
    extracted.clear();
    shadowed = false;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const zip_int64_t found = zip_get_num_entries(archive, 0);
    const zip_uint64_t count = found < 0 ? 0 : static_cast<zip_uint64_t>(found);

    std::vector<Entry> entries(count);
    zip_uint64_t total = 0;
    for (zip_uint64_t index = 0; index < count; ++index) {
        Entry& entry = entries[index];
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
