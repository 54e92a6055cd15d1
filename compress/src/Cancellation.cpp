/*
 * Forwards the public progress and cancellation calls to detail, keeping no state here.
 */
#include "Progress.h"

#include <orlabrix/Cancellation.h>

namespace orlabrix {

void Cancellation::SetProgressObserver(ProgressObserver observer, void* context)
{
    detail::setProgressObserver(observer, context);
}

void Cancellation::SetCancellationFlag(const std::atomic<bool>* flag)
{
    // Archive verification hands the caller's flag on to its helper threads.
    detail::setCancellationFlag(flag);
}

bool Cancellation::IsCancelled()
{
    return detail::isCancelled();
}

} // namespace orlabrix
