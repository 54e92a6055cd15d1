#include "platform/Display.h"

#include "core/Command.h"

#include <QtGlobal>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace orlabrix::cli {

namespace {

QtMessageHandler g_previousHandler = nullptr;

// Qt aborts after a fatal message; ending here first keeps the exit status ours.
void exitOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    g_previousHandler(type, context, message);
    if (type == QtFatalMsg)
        std::_Exit(ExitFailed);
}

} // namespace

void guardScreenQuery()
{
    g_previousHandler = qInstallMessageHandler(&exitOnFatal);
    // A connection that is accepted and never answered blocks inside Qt, where no
    // event loop runs yet; only another thread can end the wait.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * screenQueryLimitMs));
        std::_Exit(ExitFailed);
    }).detach();
}

} // namespace orlabrix::cli
