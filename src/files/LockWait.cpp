/*
 * Paces the retries for a lock: the caller tries, calls pause on failure, and tries again while it
 * returns None. Cancellation is checked before and after the sleep, so a raised flag wins over the
 * time limit.
 */
#include "files/LockWait.h"

#include <orlabrix/Cancellation.h>

#include <algorithm>
#include <thread>

namespace orlabrix::detail {

namespace {

// Short at first, for a lock held a moment; never so long that a signal waits for it.
constexpr std::chrono::milliseconds firstPause{2};
constexpr std::chrono::milliseconds longestPause{25};
constexpr std::chrono::milliseconds worthTelling{1000};

} // namespace

// Keeps a reference, so the options must outlive this object. The limit counts from here, not from
// the first pause.
LockWait::LockWait(const KraZipUtils::UpdateOptions& options) : m_options(options), m_start(Clock::now()) {}

UpdateFailure LockWait::pause()
{
    if (Cancellation::IsCancelled())
        return UpdateFailure::Cancelled;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_start);
    // A negative limit waits without end; 0 gives PackageBusy at the first call, without sleeping.
    const bool bounded = m_options.lockWaitMilliseconds >= 0;
    const std::chrono::milliseconds limit{bounded ? m_options.lockWaitMilliseconds : 0};
    if (bounded && waited >= limit)
        return UpdateFailure::PackageBusy;
    if (!m_told && waited >= worthTelling) {
        m_told = true;
        if (m_options.waiting)
            m_options.waiting(m_options.waitingContext);
    }
    // Pauses run 2, 4, 8, 16, then 25 ms (32 capped); bounding the exponent keeps the shift from
    // overflowing.
    std::chrono::milliseconds pause = std::min(longestPause, firstPause * (1 << std::min(m_tries, 4)));
    ++m_tries;
    if (bounded)
        pause = std::min(pause, limit - waited);
    std::this_thread::sleep_for(pause);
    return Cancellation::IsCancelled() ? UpdateFailure::Cancelled : UpdateFailure::None;
}

} // namespace orlabrix::detail
