#ifndef ORLABRIX_COMPRESS_PROGRESS_H
#define ORLABRIX_COMPRESS_PROGRESS_H

namespace orlabrix::detail {

enum class ProgressStep { Extracting = 0, Writing = 1 };

// Tells the observer that the calling thread set (ZipOutput::SetProgressObserver),
// if any, how far a step has come, from 0 to 1.
void reportProgress(ProgressStep step, double done);
bool isProgressObserved();

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_PROGRESS_H
