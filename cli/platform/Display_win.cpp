#include "platform/Display.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace orlabrix::cli {

// Windows' own platform needs no display server.
bool displayReachable()
{
    return true;
}

// Without a display server, what fails is the loading of the platform plugin: the one
// QT_QPA_PLATFORM names, else Windows' own. Qt looks for it in the platforms folder
// of each of its library paths (QT_PLUGIN_PATH, the program's folder, the plugins
// folder that qt.conf or the build names).
QString windowingSystemUnreachable()
{
    QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").section(QLatin1Char(':'), 0, 0);
    if (platform.isEmpty())
        platform = QStringLiteral("windows");
    QStringList folders;
    for (const QString& path : QCoreApplication::libraryPaths())
        folders += QDir::toNativeSeparators(path + QStringLiteral("/platforms"));
    return QStringLiteral(
               "Qt's platform plugin q%1 could not be loaded; Qt looked for q%1.dll in %2 (the folders "
               "that QT_PLUGIN_PATH and qt.conf name, and the one beside %3)")
        .arg(platform, folders.isEmpty() ? QStringLiteral("no folder") : folders.join(QStringLiteral(", ")),
             QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

// No display server stands between: what keeps Windows' own platform from answering
// is the desktop or the program itself.
QString windowingSystemSilent(int seconds)
{
    return QStringLiteral("the windowing system did not tell the screens within %1 seconds").arg(seconds);
}

} // namespace orlabrix::cli
