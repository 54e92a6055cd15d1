#include "hardware/SettingsStore.h"

#include <QSettings>
#include <QString>
#include <QVariant>

namespace orlabrix::detail {

QString systemSettingsText(const QString& keyPath, const QString& name)
{
    const QSettings settings(keyPath, QSettings::NativeFormat);
    return settings.value(name, QVariant()).toString();
}

} // namespace orlabrix::detail
