#ifndef ORLABRIX_CLI_TIMEZONE_H
#define ORLABRIX_CLI_TIMEZONE_H

namespace orlabrix::cli {

// Where TZ is unset, sets it to the system's own zone, which changes no time that the
// process computes: the C library then reads the zone once, instead of looking at the
// zone file again on every local-time conversion (libzip makes one for each entry of
// an archive it opens). Called before anything converts a time.
void useSystemTimeZoneOnce();

} // namespace orlabrix::cli

#endif // ORLABRIX_CLI_TIMEZONE_H
