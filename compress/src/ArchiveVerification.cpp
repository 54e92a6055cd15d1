#include "ArchiveVerification.h"

#include "EntryExtraction.h"
#include "Progress.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orlabrix::detail {

namespace {

// A libzip handle must not be shared between threads, so each helper opens the
// archive on its own, and each handle holds the whole central directory, some 300
// bytes an entry: helpers are as many as the cores, at most maxThreads in all, and
// fewer for archives of many entries, so that their handles together hold at most
// helperBudget entries; an archive of a million entries is read by the calling
// thread alone.
constexpr unsigned maxThreads = 8;
constexpr zip_uint64_t helperBudget = 400000;
// Below this many entries, starting helpers costs more than it saves.
constexpr zip_uint64_t parallelFrom = 64;

struct Shared
{
    explicit Shared(zip_uint64_t entries) : count(entries) {}

    const zip_uint64_t count;
    zip_uint64_t total = 0; // bytes, as declared
    std::atomic<zip_uint64_t> next{0};
    std::atomic<zip_uint64_t> done{0};
    std::atomic<bool> stop{false};
    const std::atomic<bool>* cancellation = cancellationFlag();

    std::mutex mutex;
    zip_uint64_t failed = ~zip_uint64_t(0);
    ReadOutcome outcome = ReadOutcome::Complete;

    void fail(zip_uint64_t index, ReadOutcome why)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (index < failed) {
            failed = index;
            outcome = why;
        }
        stop = true;
    }
};

// Reads entries from the shared count until none is left or one is found wrong.
void verify(zip_t* zip, Shared& shared, bool reports)
{
    const auto any = [](const char*, zip_uint64_t) { return true; };
    while (!shared.stop) {
        const zip_uint64_t index = shared.next++;
        if (index >= shared.count)
            return;
        const ReadOutcome outcome = readEntry(zip, index, noSizeLimit, any);
        if (outcome != ReadOutcome::Complete) {
            shared.fail(index, outcome);
            return;
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        const zip_uint64_t size =
            zip_stat_index(zip, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        const zip_uint64_t done = shared.done += size;
        if (reports && shared.total > 0)
            reportProgress(ProgressStep::Extracting, double(done) / double(shared.total));
    }
}

unsigned helperCount(zip_uint64_t count)
{
    if (count < parallelFrom)
        return 0;
    const zip_uint64_t cores = std::max(1u, std::thread::hardware_concurrency());
    const zip_uint64_t byMemory = helperBudget / count;
    return static_cast<unsigned>(std::min({cores - 1, zip_uint64_t{maxThreads - 1}, byMemory}));
}

} // namespace

ReadOutcome verifyAll(zip_t* archive, const ArchiveFile& file, zip_uint64_t& failed)
{
    const zip_int64_t found = zip_get_num_entries(archive, 0);
    Shared shared(found < 0 ? 0 : static_cast<zip_uint64_t>(found));
    for (zip_uint64_t index = 0; index < shared.count; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
            shared.total += stat.size;
    }

    const unsigned helpers = helperCount(shared.count);
    std::vector<std::thread> threads;
    std::vector<std::exception_ptr> errors(helpers);
    // Joins the helpers on every way out, also when the calling thread's share ends
    // in an exception.
    struct Joined
    {
        Shared& shared;
        std::vector<std::thread>& threads;
        ~Joined()
        {
            shared.stop = true;
            for (std::thread& thread : threads) {
                if (thread.joinable())
                    thread.join();
            }
        }
    } joined{shared, threads};
    threads.reserve(helpers);
    for (unsigned i = 0; i < helpers; ++i) {
        threads.emplace_back([&shared, &file, &errors, i] {
            setCancellationFlag(shared.cancellation);
            try {
                ArchiveFile again;
                const std::unique_ptr<zip_t, void (*)(zip_t*)> zip(reopenArchive(file, again), zip_discard);
                // A file no longer as it was read leaves the work to the others, which
                // read the very file opened.
                if (zip)
                    verify(zip.get(), shared, false);
            } catch (...) {
                errors[i] = std::current_exception();
                shared.stop = true;
            }
        });
    }
    verify(archive, shared, isProgressObserved());
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
    if (shared.outcome != ReadOutcome::Complete) {
        failed = shared.failed;
        return shared.outcome;
    }
    reportProgress(ProgressStep::Extracting, 1);
    return ReadOutcome::Complete;
}

} // namespace orlabrix::detail
