#pragma once

#include <json/value.h>

#include <string>

// The platform's calendar units a notification may repeat in; only the day is used by the application.
inline constexpr unsigned NSDayCalendarUnit = 16;
// The sound name that plays the system's default notification sound.
inline constexpr const char* UILocalNotificationDefaultSoundName = "UILocalNotificationDefaultSoundName";

// A local notification: what the application schedules through UIApplication and what is delivered to it.
class UILocalNotification {
  public:
    std::string alertBody;
    std::string alertAction;
    std::string soundName;  // "" for no sound
    int applicationIconBadgeNumber = 0;
    double fireDate = 0;  // seconds since 1970
    // "" fires at the absolute date; a zone name (UILocalNotificationSchedule::defaultTimeZoneName) keeps the
    // local time of day, which is what a daily repeat keeps across daylight-saving changes.
    std::string timeZone;
    unsigned repeatInterval = 0;  // 0 or NSDayCalendarUnit
    Json::Value userInfo;         // null or an object

    bool operator==(const UILocalNotification&) const = default;
};
