#include "platform/Signals.h"

#include <orlabrix/Cancellation.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <system_error>
#include <thread>

#include <pthread.h>

namespace orlabrix::cli {

namespace {

std::atomic<bool> cancelled{false};
std::atomic<int> received{0};
std::atomic<bool> finished{false};
std::atomic<bool> watching{false};
sigset_t watched;

[[noreturn]] void endBy(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    // Unblocked in this thread alone, the signal raised here is delivered here before
    // raise returns.
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signal);
    std::_Exit(128 + signal);
}

// The first signal counts; it stops the work, and ends the process itself when the
// main thread is past looking (the two stores and loads are sequentially consistent,
// so one side always sees the other).
void watch()
{
    for (;;) {
        int signal = 0;
        if (::sigwait(&watched, &signal) != 0)
            continue;
        int none = 0;
        received.compare_exchange_strong(none, signal);
        cancelled = true;
        if (finished)
            endBy(received);
    }
}

} // namespace

void ignoreFileSizeLimitSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

void ignoreBrokenPipeSignal()
{
    std::signal(SIGPIPE, SIG_IGN);
}

void stopOnSignals()
{
    sigemptyset(&watched);
    bool any = false;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction now = {};
        if (::sigaction(signal, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) {
            sigaddset(&watched, signal);
            any = true;
        }
    }
    if (!any || ::pthread_sigmask(SIG_BLOCK, &watched, nullptr) != 0)
        return;
    try {
        // It waits for signals until the process ends.
        std::thread(&watch).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the signals keep their usual effect.
        ::pthread_sigmask(SIG_UNBLOCK, &watched, nullptr);
        return;
    }
    Cancellation::SetCancellationFlag(&cancelled);
    watching = true;
}

bool signalCame()
{
    return received != 0;
}

void endAsSignalled()
{
    if (!watching)
        return;
    finished = true;
    if (const int signal = received)
        endBy(signal);
}

} // namespace orlabrix::cli
