/*
 * Passes entries from reader threads to a taker through a queue bounded by bytes, using one mutex
 * and one condition variable. Items still queued are handed out after the last reader is done, but
 * a failure ends both sides at once.
 */
#include "EntryHandover.h"

#include <utility>

namespace orlabrix::detail {

namespace {

constexpr zip_uint64_t queueBytes = 16 * 1024 * 1024;
constexpr zip_uint64_t itemCost = 512;

zip_uint64_t cost(const HandedOn& item)
{
    return itemCost + static_cast<zip_uint64_t>(item.entry.bytes.size());
}

} // namespace

bool Handover::put(HandedOn&& item)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const zip_uint64_t size = cost(item);
    // An empty queue admits an item of whatever size; otherwise one costing more than queueBytes
    // would wait forever.
    m_changed.wait(lock, [&] { return m_failed || m_bytes == 0 || m_bytes + size <= queueBytes; });
    if (m_failed)
        return false;
    m_bytes += size;
    m_items.push_back(std::move(item));
    m_changed.notify_all();
    return true;
}

bool Handover::take(HandedOn& item)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_failed || !m_items.empty() || m_readers == 0; });
    if (m_failed || m_items.empty())
        return false;
    item = std::move(m_items.front());
    m_items.pop_front();
    // Must equal what put added, so cost may depend only on what the move carries over.
    m_bytes -= cost(item);
    m_changed.notify_all();
    return true;
}

void Handover::expectReaders(unsigned count)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_readers = count;
}

void Handover::readerDone()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    --m_readers;
    m_changed.notify_all();
}

void Handover::fail()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_failed = true;
    m_changed.notify_all();
}

} // namespace orlabrix::detail
