#ifndef ORLABRIX_CLI_SIGNALS_H
#define ORLABRIX_CLI_SIGNALS_H

namespace orlabrix::cli {

// Makes a write past the file size limit (ulimit -f) fail with an error that the
// command reports, rather than end the process on the spot and leave its work behind.
void ignoreFileSizeLimitSignal();

// Makes a write to a pipe whose reader has gone fail with an error that the command
// reports (EPIPE), rather than end the process by SIGPIPE. Windows has no such signal:
// the write fails there anyway.
void ignoreBrokenPipeSignal();

// From here on SIGINT, SIGTERM and SIGHUP (on Windows Ctrl+C, Ctrl+Break and the
// console's closing) no longer end the process at once: they raise the cancellation
// flag of the calling thread's archive steps (Cancellation::SetCancellationFlag), so
// that the operation stops soon and removes what it made. A signal ignored at the
// start (nohup) stays ignored. Called on the main thread before any other thread
// starts, so that every thread inherits the blocked signals.
void stopOnSignals();

// Whether a signal has stopped the command: its result is then not its answer.
bool signalCame();

// Once the command is done: ends the process as the first signal that came would
// have ended it (exit status 128 + its number as a shell sees it), or, when none
// came, makes one that comes from now on end it at once. Harmless without
// stopOnSignals.
void endAsSignalled();

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_SIGNALS_H
