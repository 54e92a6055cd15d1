#include "platform/TimeZone.h"

namespace orlabrix::cli {

// Only the GNU C library is known to look at the zone again on every conversion.
void useSystemTimeZoneOnce() {}

} // namespace orlabrix::cli
