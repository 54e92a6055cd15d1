#ifndef ORLABRIX_COMPRESS_PROGRESS_H
#define ORLABRIX_COMPRESS_PROGRESS_H

#include <orlabrix/Cancellation.h>

#include <zip.h>

#include <atomic>

namespace orlabrix::detail {

enum class ProgressStep
{
    Extracting = 0,
    Writing = 1
};

// The calling thread's observer (Cancellation::SetProgressObserver); null ends the
// reports.
void setProgressObserver(Cancellation::ProgressObserver observer, void* context);
// Tells the calling thread's observer, if any, how far a step has come, from 0 to 1.
void reportProgress(ProgressStep step, double done);
bool isProgressObserved();

// The calling thread's cancellation flag (Cancellation::SetCancellationFlag), null when
// none is set; a helper thread takes its caller's with setCancellationFlag.
const std::atomic<bool>* cancellationFlag();
void setCancellationFlag(const std::atomic<bool>* flag);
// Whether the calling thread's flag is raised.
bool isCancelled();

// Has zip_close tell the calling thread's observer how far the writing has come, and
// stop once its flag is raised, where either is set.
void observeWriting(zip_t* archive);

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_PROGRESS_H
