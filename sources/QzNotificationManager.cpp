/*
 * Turns numeric ids into text ids and passes requests on to QzPushNotificationIOS; adding and
 * removing both go through idText(), so equal numbers mean the same notification.
 */
#include "sources/QzNotificationManager.h"

#include <cstdio>

#include "runtime/engine/CCLog.h"
#include "sources/ios/QzPushNotificationIOS.h"

QzNotificationManager* QzNotificationManager::getNotificationManager() {
    static auto* manager = new QzNotificationManager();
    return manager;
}

std::string QzNotificationManager::idText(int id) {
    // The prefix has 17 characters and an int needs at most 11 (-2147483648), so with the
    // terminator 29 bytes are enough.
    char text[32];
    std::snprintf(text, sizeof text, "DrovenpitNoticfy_%d", id);
    return text;
}

void QzNotificationManager::addNoticfy(const std::string& text1, const std::string& body, std::uint32_t seconds,
                                       std::uint32_t repeatDaily, int id) {
    cocos2d::CCLog("addNoticfy");
    QzPushNotificationIOS::addNoticfy(text1, body, seconds, idText(id), repeatDaily);
}

void QzNotificationManager::removeNoticfy(int id) {
    cocos2d::CCLog("removeNoticfy");
    QzPushNotificationIOS::removeNoticfy(idText(id));
}
