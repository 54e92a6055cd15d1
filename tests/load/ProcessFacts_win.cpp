#include "load/ProcessFacts.h"

#include <windows.h>
#include <psapi.h>

#include <bitset>

namespace orlabrix::test {

int openDescriptors()
{
    DWORD handles = 0;
    return GetProcessHandleCount(GetCurrentProcess(), &handles) ? static_cast<int>(handles) : -1;
}

long peakResidentKiB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return -1;
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

int usableCores()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        return -1;
    return static_cast<int>(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
}

} // namespace orlabrix::test
