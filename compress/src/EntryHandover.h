#ifndef ORLABRIX_COMPRESS_ENTRYHANDOVER_H
#define ORLABRIX_COMPRESS_ENTRYHANDOVER_H

#include "EntryExtraction.h"

#include <zip.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace orlabrix::detail {

// A small entry that a reader read into memory, for a writer to write.
struct HandedOn
{
    zip_uint64_t index = 0;
    ScratchEntry entry;
};

// The small entries that TakeAll's readers read, waiting for a writer. Those waiting
// hold at most a bounded number of bytes, each counted with what its path and
// header cost beside its bytes, so that a million empty files wait in bounded
// memory too.
class Handover
{
public:
    // Waits for room; false when the extraction failed meanwhile.
    bool put(HandedOn&& item);
    // Waits for an entry; false when nothing more will come, or the extraction failed.
    bool take(HandedOn& item);
    void expectReaders(unsigned count);
    void readerDone();
    // Wakes every thread that waits here, for good.
    void fail();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<HandedOn> m_items;
    zip_uint64_t m_bytes = 0;
    unsigned m_readers = 0;
    bool m_failed = false;
};

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_ENTRYHANDOVER_H
