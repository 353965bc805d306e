#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// The server's clock as the scripts last set it, and its conversion to calendar fields in the device's own
// time zone (the C library's, TZ included). Main thread only.
class QzTime {
  public:
    // Stores seconds (saturated to 32 bits) in sharedTime and zone in sharedZone.
    static void setTimeAndZone(long seconds, std::string zone);
    // sharedTime as local time: the full year, month 1-12, day 1-31, hour, minute, second, and the
    // daylight-saving flag (positive in summer time, 0 when not, negative when the system cannot tell).
    // Null pointers are skipped.
    static void getFormatTime(int* year, int* month, int* day, int* hour, int* minute, int* second, int* dst);
    // The device's offset from UTC in whole hours now, folded into -12..12.
    static int getTimeZone();
    // The same at the moment `now`.
    static int timeZoneAt(std::time_t now);
};

// Seconds since 1970-01-01 00:00 UTC, 0 until set.
extern std::int32_t sharedTime;
// Kept as the scripts gave it; no operation consults it.
extern std::string sharedZone;
