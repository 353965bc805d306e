#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "runtime/uikit/UILocalNotification.h"

class NSTimer;

// The system's keeper of the application's scheduled local notifications, behind UIApplication's
// scheduleLocalNotification / scheduledLocalNotifications / cancel members.
//
// - Kept in order of their next fire date (equal dates in scheduling order); at most kMaxScheduled, the
//   soonest: scheduling beyond that drops the latest one.
// - Fired on the main run loop's clock (NSDate, so virtual time moves it too): a notification that comes due
//   leaves the schedule, or, repeating daily, is re-armed to the next day at the same local time. In the
//   foreground it reaches the application delegate (didReceiveLocalNotification); in the background the
//   system shows it, which sets the badge when it carries one. Each firing is logged and recorded.
// - Kept beyond the process in one file, Library/LocalNotifications.json (mode 0600), rewritten atomically on
//   every change. The file is read strictly on first use: one that is not exactly what this class writes is
//   moved aside to ".bad" and the schedule starts empty. Notifications that came due while the application
//   was not running were shown by the system then: one-shot ones are gone, daily ones re-armed.
//
// Main thread only.
class UILocalNotificationSchedule {
  public:
    static constexpr std::size_t kMaxScheduled = 64;
    static constexpr const char* kFileName = "LocalNotifications.json";

    static UILocalNotificationSchedule& shared();
    static std::string storePath();
    // The name of the device's time zone: TZ when set, else the system's zone, else "UTC".
    static std::string defaultTimeZoneName();

    // Copies the notification into the schedule. False (nothing scheduled) for a fire date that is no finite
    // number or a repeat interval other than none or daily.
    bool schedule(const UILocalNotification& notification);
    std::vector<std::shared_ptr<const UILocalNotification>> scheduled();
    // Cancels that notification: the very object scheduled() gave, else the first scheduled one equal to it.
    // False when none matches.
    bool cancel(const std::shared_ptr<const UILocalNotification>& notification);
    void cancelAll();

    // Reads the file when not read yet and arms the timer; the launch calls it so that notifications of an
    // earlier run fire during this one. Every other member does it first too.
    void load();

    // Tests: what fired in this process, oldest first.
    const std::vector<UILocalNotification>& fired() const { return fired_; }
    // Tests: forgets everything in memory (the file stays), as a new process would start.
    void reset();

  private:
    struct Entry {
        std::shared_ptr<const UILocalNotification> notification;
        unsigned long long order;
    };
    UILocalNotificationSchedule() = default;

    void insert(std::shared_ptr<const UILocalNotification> notification);
    void save();
    void arm();
    void fireDue();
    void deliver(const std::shared_ptr<UILocalNotification>& notification);

    std::vector<Entry> entries_;
    unsigned long long nextOrder_ = 0;
    bool loaded_ = false;
    std::shared_ptr<NSTimer> timer_;
    std::vector<UILocalNotification> fired_;
};
