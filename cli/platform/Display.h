#ifndef ORLABRIX_CLI_DISPLAY_H
#define ORLABRIX_CLI_DISPLAY_H

#include <QString>

namespace orlabrix::cli {

// Whether a GUI application may be created: the user chose a platform, or there is a
// display to show on. Creating one without either makes Qt abort the process.
bool displayReachable();

// What to look at when a process that asks for the screens could not reach the
// windowing system, for the user: on Unix the display variables, on Windows the
// platform plugin and where Qt looked for it.
QString windowingSystemUnreachable();

// The same for a windowing system that took the connection and did not tell the
// screens within the given seconds.
QString windowingSystemSilent(int seconds);

// How long the windowing system may take to tell the screens. A local display answers
// in milliseconds; one that has not answered by then is taken to be unreachable.
constexpr int screenQueryLimitMs = 5000;

// For the process that asks the windowing system for its screens, before it creates
// its QGuiApplication: a fatal Qt error (no platform plugin, no connection) ends the
// process with exit status 1 instead of an abort. The process also ends itself, with
// status 1, once twice screenQueryLimitMs have passed: its parent gives up on it
// sooner, but a parent that was killed can no longer end it.
void guardScreenQuery();

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_DISPLAY_H
