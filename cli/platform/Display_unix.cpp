/*
 * Judges by environment variables alone, without trying a connection, so a display that is named
 * but dead still passes.
 */
#include "platform/Display.h"

#include <QtGlobal>

namespace orlabrix::cli {

bool displayReachable()
{
    // One non-empty variable is enough; one set to nothing counts as unset.
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QString windowingSystemUnreachable()
{
    return QStringLiteral("the windowing system cannot be reached; check DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM");
}

QString windowingSystemSilent(int seconds)
{
    return QStringLiteral("the display did not answer within %1 seconds; check DISPLAY").arg(seconds);
}

} // namespace orlabrix::cli
