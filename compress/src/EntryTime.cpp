#include "EntryTime.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>

namespace orlabrix::detail {

time_t writableTime(time_t time)
{
    // More than a day inside the range in UTC is inside it in every zone, and spares
    // the local time conversions for almost every entry.
    constexpr qint64 day = 24 * 60 * 60;
    constexpr qint64 first = 315532800; // 1980-01-01 00:00:00 UTC
    constexpr qint64 last = 4354819198; // 2107-12-31 23:59:58 UTC
    const auto seconds = static_cast<qint64>(time);
    if (seconds > first + day && seconds < last - day)
        return time;
    const qint64 earliest = QDateTime(QDate(1980, 1, 1), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
    const qint64 latest = QDateTime(QDate(2107, 12, 31), QTime(23, 59, 58), Qt::LocalTime).toSecsSinceEpoch();
    return static_cast<time_t>(std::clamp(seconds, earliest, latest));
}

} // namespace orlabrix::detail
