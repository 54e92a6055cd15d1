#ifndef ORLABRIX_COMPRESS_ENTRYTIME_H
#define ORLABRIX_COMPRESS_ENTRYTIME_H

#include <ctime>

namespace orlabrix::detail {

// The time that an entry can hold nearest to time: the DOS date counts years from
// 1980 in seven bits, and libzip writes a time outside them as a wrong date (a year
// before 1980 as 1980 with the month and day kept, one past 2107 wrapped around), so
// the nearer of 1980-01-01 00:00:00 and 2107-12-31 23:59:58 local time instead.
time_t writableTime(time_t time);

} // namespace orlabrix::detail

#endif // ORLABRIX_COMPRESS_ENTRYTIME_H
