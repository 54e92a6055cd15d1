#include "platform/Signals.h"

#include <orlabrix/Cancellation.h>

#include <atomic>

#include <windows.h>

namespace orlabrix::cli {

namespace {

std::atomic<bool> cancelled{false};
std::atomic<bool> received{false};
std::atomic<bool> finished{false};
std::atomic<bool> watching{false};

// The status that cmd.exe and PowerShell show for a program ended by Ctrl+C.
[[noreturn]] void endByControlC()
{
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

// Runs on a thread of its own that the system starts. Ctrl+C and Ctrl+Break are taken
// here and the main thread ends the process once the work is undone; for the closing
// of the console, a log-off or a shutdown the system ends the process when this
// returns, so it waits for the main thread (which ends the process itself) instead.
BOOL WINAPI handleControl(DWORD event)
{
    received = true;
    cancelled = true;
    if (finished)
        endByControlC();
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        return TRUE;
    Sleep(INFINITE);
    return TRUE;
}

} // namespace

// Windows has no file size limit of this kind.
void ignoreFileSizeLimitSignal() {}

void ignoreBrokenPipeSignal() {}

void stopOnSignals()
{
    Cancellation::SetCancellationFlag(&cancelled);
    watching = SetConsoleCtrlHandler(&handleControl, TRUE) != 0;
}

bool signalCame()
{
    return received;
}

void endAsSignalled()
{
    if (!watching)
        return;
    finished = true;
    if (received)
        endByControlC();
}

} // namespace orlabrix::cli
