#ifndef ORLABRIX_CANCELLATION_H
#define ORLABRIX_CANCELLATION_H

#include <orlabrix/orlabrixcompress_export.h>

#include <atomic>

namespace orlabrix {

/// \brief Stops the long steps of the calling thread, and tells how far they have
/// come: the reading and writing of ZipInput, ZipOutput and ZipUpdate, and the
/// package operations of OrlaBrixTools that drive them (the reading operations, the
/// update and the check).
///
/// Both are set per thread: a flag or an observer set on one thread never stops or
/// hears of the work of another, but for the helper threads that the calling
/// thread's own TakeAll and VerifyAllEntries start.
class ORLABRIXCOMPRESS_EXPORT Cancellation
{
public:
    /// Holds nothing: every call is static.
    Cancellation() = delete;

    /// Receives progress: step 0 for the extraction of ZipInput::TakeAll and the
    /// reading of ZipInput::VerifyAllEntries, step 1 for the writing of
    /// ZipOutput::CloseZipFile and of ZipUpdate::CloseZipFile, done growing from 0 to 1.
    using ProgressObserver = void (*)(void* context, int step, double done);
    /// \brief Sets who learns how far the long steps of the calling thread have come.
    ///
    /// Reports come on the calling thread, with context, and only for the calls it
    /// makes itself; a null observer ends them.
    static void SetProgressObserver(ProgressObserver observer, void* context);

    /// \brief Sets the flag that stops the long steps of the calling thread once it
    /// is true; a null flag sets none.
    ///
    /// The flag is the caller's: it must outlive the calls made while it is set, and
    /// may be raised from any thread, or from a signal handler where std::atomic<bool>
    /// is lock-free, while they run. It stops only the calls of the thread that set
    /// it (and the helper threads of its TakeAll and VerifyAllEntries), soon after it
    /// is raised: ZipInput's TakeAll, TakeCurrentEntry, TakeCurrentEntryAsScratch,
    /// VerifyEntry, VerifyAllEntries and ReadEntry look at it between pieces of at most
    /// 64 KiB of an entry, ZipOutput::CloseZipFile and ZipUpdate::CloseZipFile between
    /// pieces of what they write. A stopped call fails as at any other error: a take
    /// leaves no partial file (TakeAll leaves the files finished before, for the caller
    /// to remove), VerifyEntry, VerifyAllEntries and ReadEntry give EnEntryStopped
    /// (ReadEntry with no bytes), ZipOutput::CloseZipFile leaves no file at its path,
    /// with IsComplete false, and ZipUpdate::CloseZipFile discards its new version.
    /// While the flag stays raised, each such call fails at once; the other operations
    /// are not stopped.
    static void SetCancellationFlag(const std::atomic<bool>* flag);

    /// \brief Whether the calling thread's cancellation flag is set and raised.
    ///
    /// A caller tells by it a step that failed because it was stopped.
    static bool IsCancelled();
};

} // namespace orlabrix

#endif // ORLABRIX_CANCELLATION_H
