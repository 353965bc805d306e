#pragma once

#include <json/value.h>

#include <string>

// A local notification as delivered to the application.
class UILocalNotification {
  public:
    std::string alertBody;
    std::string alertAction;
    std::string soundName;
    int applicationIconBadgeNumber = 0;
    double fireDate = 0;  // seconds since 1970
    Json::Value userInfo;
};
