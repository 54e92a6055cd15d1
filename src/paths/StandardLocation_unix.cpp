#include "paths/StandardLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

// Qt takes XDG_CONFIG_HOME and XDG_DATA_HOME as they are, a relative value too, and
// without HOME it puts the folders at the root of the file system. The XDG base
// directory rules ignore a relative value; a home that is unset, empty or relative is
// not known, and neither is any location that rests on it.

namespace orlabrix::detail {

namespace {

QString variable(const char* name)
{
    return QFile::decodeName(qgetenv(name));
}

} // namespace

QString writableLocation(QStandardPaths::StandardLocation location)
{
    const char* name = nullptr;
    QString path = QDir::homePath();
    switch (location) {
    case QStandardPaths::GenericConfigLocation:
        name = "XDG_CONFIG_HOME";
        path += QLatin1String("/.config");
        break;
    case QStandardPaths::AppLocalDataLocation:
        name = "XDG_DATA_HOME";
        path += QLatin1String("/.local/share");
        break;
    default:
        return QStandardPaths::writableLocation(location);
    }
    // In test mode Qt ignores the variables and answers below HOME.
    const bool testMode = QStandardPaths::isTestModeEnabled();
    const QString value = variable(name);
    if (!testMode && QDir::isAbsolutePath(value))
        return QStandardPaths::writableLocation(location);
    if (!QDir::isAbsolutePath(variable("HOME")))
        return QString();
    if (testMode || value.isEmpty())
        return QStandardPaths::writableLocation(location);

    // A relative value counts as unset: the folder below HOME, with what Qt adds to it.
    if (location == QStandardPaths::AppLocalDataLocation) {
        for (const QString& part : {QCoreApplication::organizationName(), QCoreApplication::applicationName()}) {
            if (!part.isEmpty())
                path += QLatin1Char('/') + part;
        }
    }
    return path;
}

} // namespace orlabrix::detail
