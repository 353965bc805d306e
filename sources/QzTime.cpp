#include "sources/QzTime.h"

#include <climits>
#include <utility>

std::int32_t sharedTime = 0;
std::string sharedZone;

void QzTime::setTimeAndZone(long seconds, std::string zone) {
    if (seconds > INT32_MAX) seconds = INT32_MAX;
    if (seconds < INT32_MIN) seconds = INT32_MIN;
    sharedTime = static_cast<std::int32_t>(seconds);
    sharedZone = std::move(zone);
}

void QzTime::getFormatTime(int* year, int* month, int* day, int* hour, int* minute, int* second, int* dst) {
    // localtime_r need not look at TZ again; the device's zone may have changed since the last call.
    tzset();
    const std::time_t t = sharedTime;
    std::tm local{};
    if (!localtime_r(&t, &local)) local = std::tm{};
    if (year) *year = local.tm_year + 1900;
    if (month) *month = local.tm_mon + 1;
    if (day) *day = local.tm_mday;
    if (hour) *hour = local.tm_hour;
    if (minute) *minute = local.tm_min;
    if (second) *second = local.tm_sec;
    if (dst) *dst = local.tm_isdst;
}

int QzTime::getTimeZone() {
    return timeZoneAt(std::time(nullptr));
}

int QzTime::timeZoneAt(std::time_t now) {
    tzset();
    std::tm local{}, utc{};
    if (!localtime_r(&now, &local) || !gmtime_r(&now, &utc)) return 0;
    // Hours only: minutes of half-hour zones are not considered.
    int offset = local.tm_hour - utc.tm_hour;
    if (offset <= -13) offset += 24;
    if (offset > 12) offset -= 24;
    return offset;
}
