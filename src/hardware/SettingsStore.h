#ifndef ORLABRIX_HARDWARE_SETTINGSSTORE_H
#define ORLABRIX_HARDWARE_SETTINGSSTORE_H

class QString;

namespace orlabrix::detail {

// The machine-wide settings store, as the platform keeps it. keyPath is written as a
// registry key ("HKEY_LOCAL_MACHINE\SOFTWARE\..."). The text of the value name under
// keyPath, untrimmed; empty when the key or the value is missing.
QString systemSettingsText(const QString& keyPath, const QString& name);

} // namespace orlabrix::detail

#endif // ORLABRIX_HARDWARE_SETTINGSSTORE_H
