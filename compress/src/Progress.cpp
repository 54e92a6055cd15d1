#include "Progress.h"

#include <orlabrix/Cancellation.h>

namespace orlabrix {

namespace {

struct Observer
{
    Cancellation::ProgressObserver report = nullptr;
    void* context = nullptr;
};

// Per thread, so that the observer of one caller never hears of another's work, and
// one caller's flag never stops another's.
thread_local Observer threadObserver;
thread_local const std::atomic<bool>* cancellation = nullptr;

void reportWriting(zip_t*, double done, void*)
{
    detail::reportProgress(detail::ProgressStep::Writing, done);
}

int stopsWriting(zip_t*, void*)
{
    return detail::isCancelled() ? 1 : 0;
}

} // namespace

namespace detail {

void setProgressObserver(Cancellation::ProgressObserver observer, void* context)
{
    threadObserver = Observer{observer, observer ? context : nullptr};
}

void reportProgress(ProgressStep step, double done)
{
    if (threadObserver.report)
        threadObserver.report(threadObserver.context, static_cast<int>(step), done < 0 ? 0 : done > 1 ? 1 : done);
}

bool isProgressObserved()
{
    return threadObserver.report != nullptr;
}

const std::atomic<bool>* cancellationFlag()
{
    return cancellation;
}

void setCancellationFlag(const std::atomic<bool>* flag)
{
    cancellation = flag;
}

bool isCancelled()
{
    return cancellation && cancellation->load(std::memory_order_relaxed);
}

void observeWriting(zip_t* archive)
{
    if (isProgressObserved())
        zip_register_progress_callback_with_state(archive, 0.01, &reportWriting, nullptr, nullptr);
    if (cancellationFlag())
        zip_register_cancel_callback_with_state(archive, &stopsWriting, nullptr, nullptr);
}

} // namespace detail

} // namespace orlabrix
