#include "ArchiveExtraction.h"

#include "EntryExtraction.h"
#include "EntryName.h"
#include "Progress.h"

#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

namespace orlabrix::detail {

namespace {

// A libzip handle must not be shared between threads, so each worker opens the
// archive on its own, and each handle holds the whole central directory: the
// workers are as many as the cores, at most maxWorkers, and fewer for archives of
// many entries, so that all handles together hold at most directoryBudget entries.
constexpr unsigned maxWorkers = 8;
constexpr zip_uint64_t directoryBudget = 160000;
// Below this many bytes, starting workers costs more than it saves.
constexpr zip_uint64_t parallelFrom = 8 * 1024 * 1024;

struct Entry
{
    QString name;
    zip_uint64_t size = 0;
    bool shadowed = false; // a later entry of a path already taken
};

using Written = std::vector<ExtractedFile>;

struct Shared
{
    const std::vector<Entry>& entries;
    const QString& folder;
    zip_uint64_t total = 0;
    std::atomic<zip_uint64_t> next{0};
    std::atomic<zip_uint64_t> done{0};
    std::atomic<bool> failed{false};
    // The caller's, for the helpers to stop by as the caller's thread does.
    const std::atomic<bool>* cancellation = cancellationFlag();
};

unsigned workerCount(zip_uint64_t count, zip_uint64_t total)
{
    if (count < 2 || total < parallelFrom)
        return 1;
    const zip_uint64_t cores = std::max(1u, std::thread::hardware_concurrency());
    const zip_uint64_t byMemory = 1 + directoryBudget / count;
    return static_cast<unsigned>(std::min({cores, zip_uint64_t{maxWorkers}, byMemory, count}));
}

// Takes entries from the shared queue until it is empty or a worker failed.
// reports is set for the calling thread only, which alone may tell the observer.
void work(zip_t* zip, Shared& shared, Written& written, bool reports)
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
        std::optional<FileIdentity> identity;
        if (!extractScratchEntry(zip, index, shared.folder, entry.name, identity)) {
            shared.failed = true;
            return;
        }
        if (identity)
            written.push_back(ExtractedFile{index, *identity});
        const zip_uint64_t done = shared.done += entry.size;
        if (reports && shared.total > 0)
            reportProgress(ProgressStep::Extracting, double(done) / double(shared.total));
    }
}

// Joins the helpers on every way out, so that none outlives the call, not even
// when the calling thread's share ends in an exception.
struct Helpers
{
    Shared& shared;
    std::vector<std::thread> threads;
    std::vector<Written> written;
    std::vector<std::exception_ptr> errors;

    ~Helpers()
    {
        if (std::any_of(threads.begin(), threads.end(), [](const std::thread& t) { return t.joinable(); }))
            shared.failed = true;
        join();
    }

    void join()
    {
        for (std::thread& thread : threads) {
            if (thread.joinable())
                thread.join();
        }
    }

    void start(const ArchiveFile& file, unsigned count)
    {
        written.resize(count);
        errors.resize(count);
        for (unsigned i = 0; i < count; ++i)
            threads.emplace_back([this, &file, i] { run(file, i); });
    }

    void run(const ArchiveFile& file, unsigned i)
    {
        setCancellationFlag(shared.cancellation);
        try {
            const std::unique_ptr<zip_t, void (*)(zip_t*)> zip(reopenArchive(file), zip_discard);
            if (!zip) {
                shared.failed = true;
                return;
            }
            work(zip.get(), shared, written[i], false);
        } catch (...) {
            errors[i] = std::current_exception();
            shared.failed = true;
        }
    }
};

// A new archive names an entry by its path on disk, which must be its stored name,
// and holds no bytes in a folder entry: such entries would come back otherwise.
bool givenBackAsStored(const QString& path, const Entry& entry)
{
    return path == entry.name && !(entry.name.endsWith(QLatin1Char('/')) && entry.size > 0);
}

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

    std::vector<Entry> entries(count);
    zip_uint64_t total = 0;
    for (zip_uint64_t index = 0; index < count; ++index) {
        Entry& entry = entries[index];
        entry.name = entryName(archive, index);
        if (!isExtractable(archive, index, entry.name))
            return false;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
            entry.size = stat.size;
        total += entry.size;
    }
    // A later entry of a path already taken (however it is spelt) would replace the
    // first one on disk, while GoToEntry finds the first: the first wins here too.
    QSet<QString> taken;
    for (Entry& entry : entries) {
        const QString path = entryPathComponents(entry.name).join(QLatin1Char('/'))
                             + (entry.name.endsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString());
        entry.shadowed = taken.contains(path);
        shadowed = shadowed || entry.shadowed || !givenBackAsStored(path, entry);
        taken.insert(path);
    }

    const unsigned workers = workerCount(count, total);
    if (workers > 1) {
        // The folders first, from here: workers that made them would race.
        for (zip_uint64_t index = 0; index < count; ++index) {
            QString target;
            if (!entries[index].shadowed && !prepareTarget(archive, index, folder, entries[index].name, target))
                return false;
        }
    }

    Shared shared{entries, folder, total};
    Written own;
    {
        Helpers helpers{shared, {}, {}, {}};
        helpers.start(file, workers - 1);
        work(archive, shared, own, isProgressObserved());
        helpers.join();
        for (const std::exception_ptr& error : helpers.errors) {
            if (error)
                std::rethrow_exception(error);
        }
        if (shared.failed)
            return false;
        for (const Written& part : helpers.written)
            own.insert(own.end(), part.begin(), part.end());
    }
    for (const ExtractedFile& written : own)
        extracted[{written.identity.device, written.identity.file}] = written;
    reportProgress(ProgressStep::Extracting, 1);
    return true;
}

} // namespace orlabrix::detail
