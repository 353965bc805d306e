/*
 * Builds local notifications, hands them to the application and cancels them again by id.
 * Scheduling ends in schedule, which stores the id text under kIdKey, and removeNoticfy looks for
 * it there, so both must use the same key and a text value. No list is kept here: the
 * application's own schedule is the record that is searched.
 */
#include "sources/ios/QzPushNotificationIOS.h"

#include "runtime/foundation/JsonValue.h"
#include "runtime/foundation/NSDate.h"
#include "runtime/foundation/NSLog.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UILocalNotification.h"
#include "runtime/uikit/UILocalNotificationSchedule.h"

void QzPushNotificationIOS::addNoticfy(const std::string& text1, const std::string& body, std::uint32_t seconds,
                                       const std::string& idText, std::uint32_t repeatDaily) {
    schedule(body, seconds, idText, true, repeatDaily != 0);
}

bool QzPushNotificationIOS::schedule(const std::string& body, double seconds, const std::string& idText, bool sound,
                                     bool repeatDaily) {
    if (!qz::json::isValidUtf8(body) || !qz::json::isValidUtf8(idText)) return false;
    UILocalNotification n;
    n.fireDate = NSDate::now() + seconds;
    n.timeZone = UILocalNotificationSchedule::defaultTimeZoneName();
    // An interval of 0 makes the notification fire once.
    n.repeatInterval = repeatDaily ? NSDayCalendarUnit : 0;
    n.soundName = sound ? UILocalNotificationDefaultSoundName : "";
    n.alertBody = body;
    n.applicationIconBadgeNumber = 1;
    n.userInfo[kIdKey] = idText;
    return UIApplication::sharedApplication()->scheduleLocalNotification(n);
}

void QzPushNotificationIOS::removeNoticfy(const std::string& idText) {
    auto app = UIApplication::sharedApplication();
    app->setApplicationIconBadgeNumber(0);
    for (const auto& n : app->scheduledLocalNotifications()) {
        if (!n->userInfo.isObject()) continue;
        const Json::Value& stored = qz::json::member(n->userInfo, kIdKey);
        // Notifications without a text id are passed over, never cancelled.
        if (!stored.isString() || stored.asString() != idText) continue;
        NSLog("remove1 %s,%s", idText.c_str(), stored.asString().c_str());
        app->cancelLocalNotification(n);
        // Stops at the first match, so a second notification with the same id stays scheduled
        // until another call.
        return;
    }
}
