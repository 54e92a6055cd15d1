#include <orlabrix/HardwareUtils.h>
#include <orlabrix/KraZipUtils.h>
#include <orlabrix/UrlEncoder.h>

// The classes hold no data: their special members exist for the interface only.
// Defining the virtual destructors here also places the classes' virtual tables here.
namespace orlabrix {

KraZipUtils::KraZipUtils() = default;
KraZipUtils::~KraZipUtils() = default;

HardwareUtils::HardwareUtils() = default;
HardwareUtils::HardwareUtils(const HardwareUtils&) = default;
HardwareUtils& HardwareUtils::operator=(const HardwareUtils&) = default;
HardwareUtils::~HardwareUtils() = default;

UrlEncoder::UrlEncoder() = default;
UrlEncoder::UrlEncoder(const UrlEncoder&) = default;
UrlEncoder& UrlEncoder::operator=(const UrlEncoder&) = default;
UrlEncoder::~UrlEncoder() = default;

} // namespace orlabrix
