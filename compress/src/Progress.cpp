#include "Progress.h"

#include <orlabrix/ZipOutput.h>

namespace orlabrix {

namespace {

struct Observer
{
    ZipOutput::ProgressObserver report = nullptr;
    void* context = nullptr;
};

// Per thread, so that the observer of one caller never hears of another's work.
thread_local Observer observer;

} // namespace

void ZipOutput::SetProgressObserver(ProgressObserver report, void* context)
{
    observer = Observer{report, report ? context : nullptr};
}

namespace detail {

void reportProgress(ProgressStep step, double done)
{
    if (observer.report)
        observer.report(observer.context, static_cast<int>(step), done < 0 ? 0 : done > 1 ? 1 : done);
}

bool isProgressObserved()
{
    return observer.report != nullptr;
}

} // namespace detail

} // namespace orlabrix
