#ifndef ORLABRIX_CLI_INORDER_H
#define ORLABRIX_CLI_INORDER_H

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace orlabrix::cli {

// Makes a value for each index from 0 to count - 1 on up to threads threads, and hands
// each over on the calling thread in the order of the index, as soon as those before it
// are made: a reader sees the first results early however long the last ones take.
//
// make(index, stopped) gives the value; stopped, an atomic flag, is raised once the
// hand-over has stopped, for work that can give up early. take(index, value) returns false to stop:
// no index is started after that, and nothing more is handed over. tell(made), on the
// calling thread, after each value made and each hand-over: the values made so far,
// handed over or not, a count that never goes back whatever the order they end in.
template <typename Value, typename Make, typename Take, typename Tell>
void runInOrder(std::size_t count, int threads, Make make, Take take, Tell tell)
{
    std::vector<std::optional<Value>> made(count);
    std::mutex lock;
    std::condition_variable ready;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::size_t madeCount = 0; // under lock
    const auto work = [&] {
        for (std::size_t index = next++; index < count && !stop; index = next++) {
            Value value = make(index, std::as_const(stop));
            const std::lock_guard<std::mutex> guard(lock);
            made[index] = std::move(value);
            ++madeCount;
            ready.notify_all();
        }
    };
    // A thread an item at most.
    const std::size_t wanted = std::min<std::size_t>(count, static_cast<std::size_t>(std::max(threads, 1)));
    std::vector<std::thread> workers;
    workers.reserve(wanted);
    for (std::size_t i = 0; i < wanted; ++i)
        workers.emplace_back(work);

    std::size_t told = 0;
    for (std::size_t index = 0; index < count; ++index) {
        std::unique_lock<std::mutex> guard(lock);
        while (!made[index]) {
            ready.wait(guard, [&] { return madeCount != told; });
            told = madeCount;
            guard.unlock();
            tell(told);
            guard.lock();
        }
        Value value = std::move(*made[index]);
        made[index].reset();
        told = madeCount;
        guard.unlock();
        const bool more = take(index, std::move(value));
        tell(told);
        if (!more)
            break;
    }
    stop = true;
    for (std::thread& worker : workers)
        worker.join();
}

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_INORDER_H
