#pragma once

#include <json/value.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class UIApplicationDelegate;
class UILocalNotification;
class UIUserNotificationSettings;
class UIWindow;

#include "runtime/uikit/CGGeometry.h"
#include "runtime/uikit/UIInterfaceOrientation.h"

inline constexpr const char UIApplicationWillChangeStatusBarOrientationNotification[] =
    "UIApplicationWillChangeStatusBarOrientationNotification";
inline constexpr const char UIApplicationDidChangeStatusBarOrientationNotification[] =
    "UIApplicationDidChangeStatusBarOrientationNotification";
// User info: the orientation before the change (did) or the coming one (will), and the rotation's duration.
inline constexpr const char UIApplicationStatusBarOrientationUserInfoKey[] = "UIApplicationStatusBarOrientationUserInfoKey";
inline constexpr const char UIApplicationStatusBarOrientationAnimationDurationUserInfoKey[] =
    "UIApplicationStatusBarOrientationAnimationDurationUserInfoKey";

// Posted on the default notification centre, with the application as the sender, right after the delegate's
// call of the same event.
inline constexpr const char* UIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr const char* UIApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";

using UIBackgroundTaskIdentifier = unsigned long;
inline constexpr UIBackgroundTaskIdentifier UIBackgroundTaskInvalid = 0;

enum UIApplicationState {
    UIApplicationStateActive = 0,
    UIApplicationStateInactive = 1,
    UIApplicationStateBackground = 2
};

// The application object. One per process; main thread only unless a member says otherwise.
//
// Life-cycle events reach the delegate in the device's order. The shell delivers them from signals while
// UIApplicationMain runs; tests deliver the same events through the simulate* members.
class UIApplication : public std::enable_shared_from_this<UIApplication> {
  public:
    static std::shared_ptr<UIApplication> sharedApplication();

    std::shared_ptr<UIApplicationDelegate> delegate() const { return delegate_.lock(); }
    // Weak, as on the device: UIApplicationMain owns the delegate it created.
    void setDelegate(std::weak_ptr<UIApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

    UIApplicationState applicationState() const { return state_; }

    int applicationIconBadgeNumber() const { return badgeNumber_; }
    void setApplicationIconBadgeNumber(int number) { badgeNumber_ = number; }

    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden, bool animated = false) { statusBarHidden_ = hidden; }
    // Landscape (home button right) at start. Setting it posts the will- and did-change notifications
    // and lays the windows out again; with animation the did-change carries the rotation's duration.
    UIInterfaceOrientation statusBarOrientation() const { return statusBarOrientation_; }
    void setStatusBarOrientation(UIInterfaceOrientation orientation, bool animated = false);
    // 0.3 s a quarter turn, twice that for a half turn.
    double statusBarOrientationAnimationDuration() const { return statusBarRotationDuration_; }
    // In screen coordinates; empty while hidden.
    CGRect statusBarFrame() const;

    // Notification permission. Each call is recorded; the settings are answered through the delegate's
    // didRegisterUserNotificationSettings on a later pass of the main run loop, as the device does once the
    // user has answered.
    void registerUserNotificationSettings(const std::shared_ptr<UIUserNotificationSettings>& settings);
    std::shared_ptr<UIUserNotificationSettings> currentUserNotificationSettings() const { return settings_; }
    void registerForRemoteNotificationTypes(unsigned types);
    void registerForRemoteNotifications();
    struct NotificationRegistration {
        std::string selector;  // "registerUserNotificationSettings:", "registerForRemoteNotificationTypes:",
                               // "registerForRemoteNotifications"
        unsigned types = 0;    // the types asked for; 0 for registerForRemoteNotifications
        bool operator==(const NotificationRegistration&) const = default;
    };
    const std::vector<NotificationRegistration>& notificationRegistrations() const { return registrations_; }

    // Whether the application object has the operation, as a device of the set system version would answer:
    // the user-notification operations exist from version 8 on. setRespondsToSelector overrides the answer.
    bool respondsToSelector(const std::string& selector) const;
    void setRespondsToSelector(const std::string& selector, bool responds);

    // Windows that have been made visible; the key window is the last made key.
    std::shared_ptr<UIWindow> keyWindow() const { return keyWindow_.lock(); }
    const std::vector<std::shared_ptr<UIWindow>>& windows() const { return windows_; }

    // --- background tasks ---
    // UIBackgroundTaskInvalid when the system denies one (tests: setBackgroundTasksDenied). The handler runs if
    // the task expires (tests: expireBackgroundTasks) and must end the task.
    UIBackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
    // Ending twice, or an unknown id, does nothing.
    void endBackgroundTask(UIBackgroundTaskIdentifier task);
    std::size_t backgroundTaskCount() const { return backgroundTasks_.size(); }
    void setBackgroundTasksDenied(bool denied) { backgroundTasksDenied_ = denied; }
    // Runs the expiry handler of every running task, oldest first.
    void expireBackgroundTasks();

    // --- URLs opened outside the application: recorded, nothing opens headless ---
    // True when some application takes the URL's scheme (http, https, itms-services and those set).
    bool canOpenURL(const std::string& url) const;
    bool openURL(const std::string& url);
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }
    void setCanOpenScheme(const std::string& scheme, bool canOpen);

    // --- local notifications, kept by the system (UILocalNotificationSchedule) ---
    // False when the notification cannot be scheduled (no finite fire date, an unknown repeat interval).
    bool scheduleLocalNotification(const UILocalNotification& notification);
    // In order of their next fire date.
    std::vector<std::shared_ptr<const UILocalNotification>> scheduledLocalNotifications() const;
    void cancelLocalNotification(const std::shared_ptr<const UILocalNotification>& notification);
    void cancelAllLocalNotifications();

    // --- running ---
    bool isRunning() const { return running_.load(); }
    // Any thread. Ends UIApplicationMain with `exitCode` (what a script's os.exit uses); the delegate hears
    // nothing. The first request wins. False when UIApplicationMain is not running.
    bool stop(int exitCode);
    // Main thread. The device's terminate: willTerminate to the delegate, then UIApplicationMain ends with 0.
    void terminate();

    // --- events as the device delivers them; main thread ---
    // Inactive (a call, the notification centre) and back; no-ops in a state where the event cannot happen.
    void simulateResignActive();
    void simulateBecomeActive();
    // To the background (resigning first when active) and back to the foreground (becoming active after).
    void simulateEnterBackground();
    void simulateEnterForeground();
    void simulateTerminate() { terminate(); }
    void simulateMemoryWarning();
    void simulateLocalNotification(const std::shared_ptr<UILocalNotification>& notification);
    // A URL opened into the application by another application; the delegate's answer, false without one.
    bool simulateOpenURL(const std::string& url, const std::string& sourceApplication = "",
                         const Json::Value& annotation = Json::Value());

    // Tests: back to a fresh application (no delegate, no windows, no records). Ignored while running.
    void reset();

    // Used by the shell (UIApplicationMain, UIWindow); not for application code.
    void beginMain(std::shared_ptr<UIApplicationDelegate> owner);
    int endMain();
    void launch(const Json::Value& launchOptions);
    void handleSignal(int signalNumber);
    void windowDidShow(const std::shared_ptr<UIWindow>& window);
    void windowDidBecomeKey(const std::shared_ptr<UIWindow>& window);
    void windowDidHide(const std::shared_ptr<UIWindow>& window);

  private:
    void postLifeCycle(const char* name);

    std::weak_ptr<UIApplicationDelegate> delegate_;
    std::shared_ptr<UIApplicationDelegate> ownedDelegate_;
    std::map<UIBackgroundTaskIdentifier, std::function<void()>> backgroundTasks_;
    UIBackgroundTaskIdentifier lastBackgroundTask_ = 0;
    bool backgroundTasksDenied_ = false;
    std::vector<std::string> openedURLs_;
    std::map<std::string, bool> openableSchemes_;
    UIApplicationState state_ = UIApplicationStateInactive;
    int badgeNumber_ = 0;
    bool statusBarHidden_ = false;
    UIInterfaceOrientation statusBarOrientation_ = UIInterfaceOrientationLandscapeRight;
    double statusBarRotationDuration_ = 0.3;
    std::shared_ptr<UIUserNotificationSettings> settings_;
    std::vector<NotificationRegistration> registrations_;
    std::map<std::string, bool> respondsOverrides_;
    std::weak_ptr<UIWindow> keyWindow_;
    std::vector<std::shared_ptr<UIWindow>> windows_;

    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<int> exitCode_{0};
};
