#include "hardware/SettingsStore.h"

#include "frame/QtPort.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>

// Without a registry, a machine-wide key "HKEY_LOCAL_MACHINE\SOFTWARE\REST" is the INI
// file REST.conf ("\" turned into "/") in the system configuration folders, the values
// at the top level of the file.
namespace orlabrix::detail {

namespace {

QString iniFileName(const QString& keyPath)
{
    static const QLatin1String machineSoftware("HKEY_LOCAL_MACHINE\\SOFTWARE\\");
    if (!keyPath.startsWith(machineSoftware, Qt::CaseInsensitive))
        return QString();
    QString rest = keyPath.mid(machineSoftware.size());
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return rest + QLatin1String(".conf");
}

// Qt's configuration folders, most important first, without the user's own: a value
// that any user could write would not identify the machine.
QStringList systemConfigFolders()
{
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    if (!folders.isEmpty()
        && folders.constFirst() == QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        folders.removeFirst();
    return folders;
}

} // namespace

QString systemSettingsText(const QString& keyPath, const QString& name)
{
    const QString fileName = iniFileName(keyPath);
    if (fileName.isEmpty())
        return QString();
    // The first folder whose file holds the value speaks for the key, as the first
    // folder on the list overrides the later ones.
    for (const QString& folder : systemConfigFolders()) {
        const QString path = folder + QLatin1Char('/') + fileName;
        if (!QFileInfo(path).isFile())
            continue;
        const QVariant value = iniFileValue(path, name);
        if (value.isValid())
            return value.toString();
    }
    return QString();
}

} // namespace orlabrix::detail
