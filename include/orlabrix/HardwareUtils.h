#ifndef ORLABRIX_HARDWAREUTILS_H
#define ORLABRIX_HARDWAREUTILS_H

#include <orlabrix/orlabrixtools_export.h>

#include <string>

namespace orlabrix {

/// \brief Facts about the machine, each found once and then kept for the life of the
/// library. Nothing is written anywhere.
///
/// A fact found empty is looked for again on the next call.
class ORLABRIXTOOLS_EXPORT HardwareUtils
{
public:
    /// \brief The device id that the platform installation stored.
    ///
    /// The value "guid" of `HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432NODE\Mirava\Lumo\2.0`,
    /// then of the same key without WOW6432NODE. On Windows that is the registry; on
    /// Linux, where there is none, such a key is the INI file named by the rest of
    /// the key, WOW6432NODE/Mirava/Lumo/2.0.conf or Mirava/Lumo/2.0.conf, in the
    /// system configuration folders ($XDG_CONFIG_DIRS, /etc/xdg by default; never the
    /// user's own), its value "guid" at the top level.
    /// \return The id, trimmed.
    /// \ondisk Only reads the settings store.
    /// \onfailure Empty when none is stored.
    static std::wstring GetDeviceId();
    /// \brief The operating system's product name and version.
    /// \return QSysInfo::prettyProductName(), such as "Debian GNU/Linux 12 (bookworm)".
    /// \onfailure Empty if Qt knows no name.
    static std::wstring GetOperationSystem();
    /// \brief The resolutions of the screens.
    ///
    /// Call it on the thread of the application's QGuiApplication.
    /// \return "WxH" for every screen, in pixels, joined by ",".
    /// \onfailure Empty when no screen is known, and when there is no
    ///         QGuiApplication.
    static std::wstring GetResolution();

private:
    // Defined and exported by the library: "= delete" would take them out of its ABI.
    // NOLINTBEGIN(modernize-use-equals-delete)
    HardwareUtils();
    HardwareUtils(const HardwareUtils&);
    HardwareUtils& operator=(const HardwareUtils&);
    virtual ~HardwareUtils();
    // NOLINTEND(modernize-use-equals-delete)

    static std::wstring s_deviceId;
    static std::wstring s_operationSystem;
    static std::wstring s_resolution;
};

} // namespace orlabrix

#endif // ORLABRIX_HARDWAREUTILS_H
