#ifndef ORLABRIX_TESTS_LOAD_PROCESSFACTS_H
#define ORLABRIX_TESTS_LOAD_PROCESSFACTS_H

// What the load test measures of its own process, as the platform tells it; -1 where
// the platform cannot say.
namespace orlabrix::test {

// Open file descriptors (handles on Windows).
int openDescriptors();
// The peak resident set (peak working set on Windows), in KiB.
long peakResidentKiB();
// The cores this process may run on (taskset and CI limits included).
int usableCores();

} // namespace orlabrix::test

#endif // ORLABRIX_TESTS_LOAD_PROCESSFACTS_H
