/*
 * Holds a mask of notification types and a set of category strings, both set at construction and
 * only read afterwards.
 */
#pragma once

#include <memory>
#include <set>
#include <string>

// Notification types; the same bits serve the older remote-notification registration.
enum UIUserNotificationType : unsigned {
    UIUserNotificationTypeNone = 0,
    UIUserNotificationTypeBadge = 1 << 0,
    UIUserNotificationTypeSound = 1 << 1,
    UIUserNotificationTypeAlert = 1 << 2,
};
// The values match UIUserNotificationType bit for bit, so a mask reads the same from either: badge
// with alert is 1 | 4 = 5.
enum UIRemoteNotificationType : unsigned {
    UIRemoteNotificationTypeNone = 0,
    UIRemoteNotificationTypeBadge = 1 << 0,
    UIRemoteNotificationTypeSound = 1 << 1,
    UIRemoteNotificationTypeAlert = 1 << 2,
};

// What the application asks the user to allow.
class UIUserNotificationSettings {
  public:
    static std::shared_ptr<UIUserNotificationSettings> settingsForTypes(
        unsigned types, std::set<std::string> categories = {});
    UIUserNotificationSettings(unsigned types, std::set<std::string> categories)
        : types_(types), categories_(std::move(categories)) {}

    unsigned types() const { return types_; }
    // Refers into this object, so it must not be used after the settings are gone.
    const std::set<std::string>& categories() const { return categories_; }

  private:
    unsigned types_;
    std::set<std::string> categories_;
};
