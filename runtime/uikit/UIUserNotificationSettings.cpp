/*
 * Builds a shared settings object, moving the category set along instead of copying it.
 */
#include "runtime/uikit/UIUserNotificationSettings.h"

std::shared_ptr<UIUserNotificationSettings> UIUserNotificationSettings::settingsForTypes(
    unsigned types, std::set<std::string> categories) {
    return std::make_shared<UIUserNotificationSettings>(types, std::move(categories));
}
