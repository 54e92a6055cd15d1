#include "ArchiveVerification.h"

#include "ArchiveSlices.h"
#include "EntryExtraction.h"
#include "Progress.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace orlabrix::detail {

namespace {

// A libzip handle must not be shared between threads, and a handle of the whole
// archive holds its whole central directory, some 300 bytes an entry. So the threads
// read slices of the archive (runs of its directory, each opened as an archive of its
// own, ArchiveSlices.h), which hold the directory once between them whatever their
// number: as many threads as the cores, at most maxThreads. Where the archive cannot
// be sliced, helpers open the whole archive again, as many as helperBudget entries of
// directory allow.
constexpr unsigned maxThreads = 8;
constexpr zip_uint64_t helperBudget = 400000;
// Below this many entries and bytes, starting threads costs more than it saves.
constexpr zip_uint64_t parallelFromEntries = 64;
constexpr zip_uint64_t parallelFromBytes = 1024 * 1024;
// An archive of fewer entries is read by helpers that open it whole: their
// directories cost little, and each entry can go to a thread of its own.
constexpr zip_uint64_t slicedFrom = 8192;
// Slices small enough to share the work out, large enough to cost little to open.
constexpr zip_uint64_t leastSlice = 256;
constexpr zip_uint64_t largestSlice = 16384;

struct Shared
{
    explicit Shared(zip_uint64_t entries) : count(entries) {}

    const zip_uint64_t count;
    zip_uint64_t total = 0; // bytes, as declared
    std::atomic<zip_uint64_t> next{0};
    std::atomic<zip_uint64_t> done{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> sliceRefused{false};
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

// Reads entry index of zip, which is entry first + index of the archive; false where
// it is found wrong, or the reading is to stop.
bool verifyOne(zip_t* zip, zip_uint64_t index, zip_uint64_t first, Shared& shared, bool reports)
{
    const auto any = [](const char*, zip_uint64_t) { return true; };
    const ReadOutcome outcome = readEntry(zip, index, noSizeLimit, any);
    if (outcome != ReadOutcome::Complete) {
        shared.fail(first + index, outcome);
        return false;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    const zip_uint64_t size =
        zip_stat_index(zip, index, ZIP_FL_ENC_RAW, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
    const zip_uint64_t done = shared.done += size;
    if (reports && shared.total > 0)
        reportProgress(ProgressStep::Extracting, double(done) / double(shared.total));
    return !shared.stop;
}

// Reads entries of a whole archive from the shared count until none is left or one
// is found wrong.
void verifyEntries(zip_t* zip, Shared& shared, bool reports)
{
    while (!shared.stop) {
        const zip_uint64_t index = shared.next++;
        if (index >= shared.count || !verifyOne(zip, index, 0, shared, reports))
            return;
    }
}

// The names of each slice's first and last entry as the whole archive has them, for
// a slice to be told the very run it stands for.
struct SliceNames
{
    std::string first;
    std::string last;
};

std::string rawName(zip_t* zip, zip_uint64_t index)
{
    const char* name = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
    return name ? std::string(name) : std::string();
}

using OpenSlice = std::unique_ptr<zip_t, void (*)(zip_t*)>;

// The slice opened, reading at most largestRead bytes at a time; null where libzip
// refuses it or it is not the run of the whole archive that names tells.
OpenSlice openTold(qintptr handle, const ArchiveSlice& slice, const SliceNames& names, std::size_t largestRead)
{
    OpenSlice zip(openSlice(handle, slice, largestRead), zip_discard);
    const zip_int64_t count = zip ? zip_get_num_entries(zip.get(), 0) : -1;
    if (count < 0 || static_cast<zip_uint64_t>(count) != slice.count || rawName(zip.get(), 0) != names.first
        || rawName(zip.get(), slice.count - 1) != names.last)
        zip.reset();
    return zip;
}

// Reads slices from the shared count until none is left or an entry is found wrong.
void verifySlices(qintptr handle, const std::vector<ArchiveSlice>& slices, const std::vector<SliceNames>& names,
                  Shared& shared, bool reports)
{
    while (!shared.stop) {
        const zip_uint64_t at = shared.next++;
        if (at >= slices.size())
            return;
        const ArchiveSlice& slice = slices[at];
        const OpenSlice zip = openTold(handle, slice, names[at], 1024 * 1024);
        if (!zip) {
            shared.sliceRefused = true;
            shared.stop = true;
            return;
        }
        for (zip_uint64_t index = 0; index < slice.count; ++index) {
            if (!verifyOne(zip.get(), index, slice.first, shared, reports))
                return;
        }
    }
}

unsigned threadCount(zip_uint64_t count, zip_uint64_t bytes)
{
    if (count < 2 || (count < parallelFromEntries && bytes < parallelFromBytes))
        return 1;
    const zip_uint64_t cores = std::min(std::max(1u, std::thread::hardware_concurrency()), maxThreads);
    return static_cast<unsigned>(std::min(cores, count));
}

// Runs work on the calling thread and helpers more, each with the caller's
// cancellation flag, and joins them on every way out.
template <typename State, typename Work>
void runOnThreads(State& shared, unsigned helpers, const Work& work)
{
    std::vector<std::thread> threads;
    std::vector<std::exception_ptr> errors(helpers);
    struct Joined
    {
        State& shared;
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
        threads.emplace_back([&shared, &work, &errors, i] {
            setCancellationFlag(shared.cancellation);
            try {
                work(false);
            } catch (...) {
                errors[i] = std::current_exception();
                shared.stop = true;
            }
        });
    }
    work(isProgressObserved());
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
}

// The slices of verifyEach and their reads: small, as they come on top of the whole
// directory that the open archive holds.
constexpr zip_uint64_t largestChosenSlice = 256;
constexpr std::size_t chosenSliceRead = 16 * 1024;
constexpr unsigned chosenThreads = 8;

// The outcome of a chosen entry not read to its end.
constexpr auto notRead = static_cast<std::uint8_t>(ReadOutcome::Cancelled);

// The chosen entries of verifyEach, each read to its outcome.
struct Chosen
{
    Chosen(const std::vector<bool>& wanted, zip_uint64_t entries, std::vector<std::uint8_t>& results)
        : flags(wanted), count(std::min<zip_uint64_t>(entries, wanted.size())), outcomes(results)
    {}

    bool isWanted(zip_uint64_t index) const { return index < count && flags[index]; }

    const std::vector<bool>& flags;
    const zip_uint64_t count; // of the entries that may be wanted
    std::vector<std::uint8_t>& outcomes;
    std::atomic<zip_uint64_t> next{0};
    std::atomic<zip_uint64_t> done{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> sliceRefused{false};
    std::atomic<bool> halted{false}; // by progress
    const std::atomic<bool>* cancellation = cancellationFlag();

    void halt()
    {
        halted = true;
        stop = true;
    }
    // Every wanted entry read to its outcome, and progress never said stop.
    bool finished() const
    {
        if (halted)
            return false;
        for (zip_uint64_t index = 0; index < count; ++index) {
            if (isWanted(index) && outcomes[index] == notRead)
                return false;
        }
        return true;
    }
};

// Reads entry index of zip, entry first + index of the archive, to its outcome; false
// where the reading is to stop. Only the calling thread has progress.
bool readChosen(zip_t* zip, zip_uint64_t index, zip_uint64_t first, Chosen& chosen, const ReadProgress* progress)
{
    zip_uint64_t read = 0;
    const auto sink = [&](const char*, zip_uint64_t length) {
        read += length;
        if (progress && !(*progress)(chosen.done + read))
            chosen.halt();
        return !chosen.stop;
    };
    const ReadOutcome outcome = readEntry(zip, index, noSizeLimit, sink);
    chosen.done += read;
    // An entry whose reading was stopped keeps Cancelled, as one not reached.
    if (outcome == ReadOutcome::Cancelled || outcome == ReadOutcome::Refused) {
        chosen.stop = true;
        return false;
    }
    chosen.outcomes[first + index] = static_cast<std::uint8_t>(outcome);
    if (progress && !(*progress)(chosen.done))
        chosen.halt();
    return !chosen.stop;
}

// Reads the chosen entries of slices from the shared count until none is left or the
// reading is to stop.
void readChosenSlices(qintptr handle, const std::vector<ArchiveSlice>& slices, const std::vector<SliceNames>& names,
                      Chosen& chosen, const ReadProgress* progress)
{
    while (!chosen.stop) {
        const zip_uint64_t at = chosen.next++;
        if (at >= slices.size())
            return;
        const ArchiveSlice& slice = slices[at];
        bool any = false;
        for (zip_uint64_t index = 0; index < slice.count && !any; ++index)
            any = chosen.isWanted(slice.first + index);
        if (!any)
            continue;
        const OpenSlice zip = openTold(handle, slice, names[at], chosenSliceRead);
        if (!zip) {
            chosen.sliceRefused = true;
            chosen.stop = true;
            return;
        }
        for (zip_uint64_t index = 0; index < slice.count; ++index) {
            if (chosen.isWanted(slice.first + index) && !readChosen(zip.get(), index, slice.first, chosen, progress))
                return;
        }
    }
}

} // namespace

bool verifyEach(zip_t* archive, const ArchiveFile& file, const std::vector<bool>& wanted,
                std::vector<std::uint8_t>& outcomes, const ReadProgress& progress)
{
    const zip_int64_t found = zip_get_num_entries(archive, 0);
    const zip_uint64_t entries = found < 0 ? 0 : static_cast<zip_uint64_t>(found);
    outcomes.assign(wanted.size(), static_cast<std::uint8_t>(ReadOutcome::Complete));
    Chosen chosen(wanted, entries, outcomes);
    zip_uint64_t count = 0;
    zip_uint64_t bytes = 0;
    for (zip_uint64_t index = 0; index < chosen.count; ++index) {
        if (!chosen.isWanted(index))
            continue;
        outcomes[index] = notRead;
        ++count;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
            bytes += stat.size;
    }
    const ReadProgress* told = progress ? &progress : nullptr;

    const unsigned threads = std::min(threadCount(count, bytes), chosenThreads);
    if (threads > 1 && entries >= slicedFrom && file.handle != -1) {
        const zip_uint64_t size = std::clamp<zip_uint64_t>(entries / (threads * 8), leastSlice, largestChosenSlice);
        const std::vector<ArchiveSlice> slices =
            sliceDirectory(file.handle, static_cast<std::uint64_t>(file.identity.size), size);
        zip_uint64_t covered = 0;
        for (const ArchiveSlice& slice : slices)
            covered += slice.count;
        if (!slices.empty() && covered == entries) {
            std::vector<SliceNames> names;
            names.reserve(slices.size());
            for (const ArchiveSlice& slice : slices)
                names.push_back({rawName(archive, slice.first), rawName(archive, slice.first + slice.count - 1)});
            // Progress is told on the calling thread alone.
            const std::thread::id caller = std::this_thread::get_id();
            runOnThreads(chosen, threads - 1, [&](bool) {
                readChosenSlices(file.handle, slices, names, chosen,
                                 std::this_thread::get_id() == caller ? told : nullptr);
            });
            if (!chosen.sliceRefused || chosen.halted)
                return chosen.finished();
            // The slices are not the archive that libzip read: the whole archive then.
            for (zip_uint64_t index = 0; index < chosen.count; ++index) {
                if (chosen.isWanted(index))
                    outcomes[index] = notRead;
            }
            chosen.done = 0;
            chosen.stop = false;
            chosen.halted = false;
        }
    }
    for (zip_uint64_t index = 0; index < chosen.count; ++index) {
        if (chosen.isWanted(index) && !readChosen(archive, index, 0, chosen, told))
            break;
    }
    return chosen.finished();
}

ReadOutcome verifyAll(zip_t* archive, const ArchiveFile& file, zip_uint64_t& failed)
{
    const zip_int64_t found = zip_get_num_entries(archive, 0);
    Shared shared(found < 0 ? 0 : static_cast<zip_uint64_t>(found));
    for (zip_uint64_t index = 0; index < shared.count; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
            shared.total += stat.size;
    }

    const unsigned threads = threadCount(shared.count, shared.total);
    std::vector<ArchiveSlice> slices;
    if (threads > 1 && shared.count >= slicedFrom && file.handle != -1) {
        const zip_uint64_t size = std::clamp<zip_uint64_t>(shared.count / (threads * 4), leastSlice, largestSlice);
        slices = sliceDirectory(file.handle, static_cast<std::uint64_t>(file.identity.size), size);
        zip_uint64_t covered = 0;
        for (const ArchiveSlice& slice : slices)
            covered += slice.count;
        if (covered != shared.count)
            slices.clear();
    }
    if (!slices.empty()) {
        std::vector<SliceNames> names;
        names.reserve(slices.size());
        for (const ArchiveSlice& slice : slices)
            names.push_back({rawName(archive, slice.first), rawName(archive, slice.first + slice.count - 1)});
        runOnThreads(shared, threads - 1,
                     [&](bool reports) { verifySlices(file.handle, slices, names, shared, reports); });
        if (!shared.sliceRefused && shared.outcome == ReadOutcome::Complete && shared.next >= slices.size()) {
            reportProgress(ProgressStep::Extracting, 1);
            return ReadOutcome::Complete;
        }
        if (!shared.sliceRefused) {
            failed = shared.failed;
            return shared.outcome;
        }
        // The slices are not the archive that libzip read: the whole archive then.
        shared.next = 0;
        shared.done = 0;
        shared.stop = false;
        shared.failed = ~zip_uint64_t(0);
        shared.outcome = ReadOutcome::Complete;
        slices.clear();
    }
    const zip_uint64_t byMemory = helperBudget / std::max<zip_uint64_t>(shared.count, 1);
    const auto helpers = static_cast<unsigned>(std::min<zip_uint64_t>(threads - 1, byMemory));
    runOnThreads(shared, helpers, [&](bool reports) {
        if (!reports) {
            ArchiveFile again;
            const std::unique_ptr<zip_t, void (*)(zip_t*)> zip(reopenArchive(file, again), zip_discard);
            // A file no longer as it was read leaves the work to the others, which read
            // the very file opened.
            if (zip)
                verifyEntries(zip.get(), shared, false);
            return;
        }
        verifyEntries(archive, shared, reports);
    });
    if (shared.outcome != ReadOutcome::Complete) {
        failed = shared.failed;
        return shared.outcome;
    }
    reportProgress(ProgressStep::Extracting, 1);
    return ReadOutcome::Complete;
}

} // namespace orlabrix::detail
