#include "platform/TimeZone.h"

#include <cstdlib>

#include <unistd.h>

namespace orlabrix::cli {

namespace {

// The C library's default zone when TZ is unset; the leading colon makes TZ name a
// zone file, so the value means what the unset TZ meant.
constexpr char systemZone[] = ":/etc/localtime";

} // namespace

void useSystemTimeZoneOnce()
{
    if (std::getenv("TZ") != nullptr || ::access(systemZone + 1, R_OK) != 0)
        return;
    ::setenv("TZ", systemZone, 0);
}

} // namespace orlabrix::cli
