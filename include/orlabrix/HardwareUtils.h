#ifndef ORLABRIX_HARDWAREUTILS_H
#define ORLABRIX_HARDWAREUTILS_H

#include <orlabrix/orlabrixtools_export.h>

#include <string>

namespace orlabrix {

// Facts about the machine, each found once and then kept for the life of the library.
class ORLABRIXTOOLS_EXPORT HardwareUtils
{
public:
    // The device id ("guid") that the platform installation stored in the system
    // settings store, trimmed; empty when none is stored.
    static std::wstring GetDeviceId();
    // The operating system's product name and version.
    static std::wstring GetOperationSystem();
    // "WxH" for every screen, joined by ","; empty when no screen is known. Call it on
    // the thread of the application's QGuiApplication; without one it returns empty.
    static std::wstring GetResolution();

private:
    HardwareUtils();
    HardwareUtils(const HardwareUtils&);
    HardwareUtils& operator=(const HardwareUtils&);
    virtual ~HardwareUtils();

    static std::wstring s_deviceId;
    static std::wstring s_operationSystem;
    static std::wstring s_resolution;
};

} // namespace orlabrix

#endif // ORLABRIX_HARDWAREUTILS_H
