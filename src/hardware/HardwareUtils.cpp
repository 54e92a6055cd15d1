#include <orlabrix/HardwareUtils.h>

#include "frame/CacheGuard.h"
#include "hardware/SettingsStore.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLatin1String>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QSysInfo>

namespace orlabrix {

namespace {

// The 32-bit view first: that is where the platform installation writes the id.
const QLatin1String deviceIdKeyPaths[] = {
    QLatin1String("HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432NODE\\Mirava\\Lumo\\2.0"),
    QLatin1String("HKEY_LOCAL_MACHINE\\SOFTWARE\\Mirava\\Lumo\\2.0"),
};

std::wstring storedDeviceId()
{
    for (const QLatin1String& keyPath : deviceIdKeyPaths) {
        const QString id = detail::systemSettingsText(keyPath, QStringLiteral("guid")).trimmed();
        if (!id.isEmpty())
            return id.toStdWString();
    }
    return {};
}

std::wstring screenResolutions()
{
    // Screens exist only for a GUI application; without one, say nothing rather than
    // let Qt abort the process.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    QString text;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        const QRect geometry = screens.at(i)->geometry();
        if (i > 0)
            text += QLatin1Char(',');
        text += QStringLiteral("%1x%2").arg(geometry.width()).arg(geometry.height());
    }
    return text.toStdWString();
}

std::wstring cached(std::wstring& slot, std::wstring (*compute)())
{
    std::wstring value = detail::cachedValue(slot);
    if (!value.empty())
        return value;
    detail::storeCachedValue(slot, compute(), value);
    return value;
}

} // namespace

std::wstring HardwareUtils::GetDeviceId()
{
    return cached(s_deviceId, &storedDeviceId);
}

std::wstring HardwareUtils::GetOperationSystem()
{
    return cached(s_operationSystem, [] { return QSysInfo::prettyProductName().toStdWString(); });
}

std::wstring HardwareUtils::GetResolution()
{
    return cached(s_resolution, &screenResolutions);
}

} // namespace orlabrix
