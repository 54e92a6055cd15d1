#ifndef ORLABRIX_FILES_LOCKWAIT_H
#define ORLABRIX_FILES_LOCKWAIT_H

#include "package/update/UpdateFailure.h"

#include <chrono>

namespace orlabrix::detail {

// The wait for a lock that another holds, as an update's options bound it: the locks
// of the platforms cannot wait for a time or for a flag, so the lock is tried again
// after each pause.
class LockWait
{
public:
    explicit LockWait(const KraZipUtils::UpdateOptions& options);

    // Waits a little before the next try: None, or why the wait is over (Cancelled
    // once the calling thread's cancellation flag is raised, PackageBusy past the
    // limit). Tells the options' waiting callback once about a second has gone by.
    UpdateFailure pause();

private:
    using Clock = std::chrono::steady_clock;

    const KraZipUtils::UpdateOptions& m_options;
    Clock::time_point m_start;
    bool m_told = false;
    int m_tries = 0;
};

} // namespace orlabrix::detail

#endif // ORLABRIX_FILES_LOCKWAIT_H
