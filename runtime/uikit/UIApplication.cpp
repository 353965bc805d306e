/*
 * Holds the state of the one application object and turns events into calls. A life-cycle event
 * that changes the state sets it first, then calls the delegate, then posts the notification, so
 * both listeners already see the new state. The run is bracketed by beginMain and endMain: in
 * between, stop records an exit code and stops the main run loop, and endMain hands that code
 * back. Background tasks, opened URLs and registrations are kept in memory, while local
 * notifications are passed on to the shared schedule.
 */
#include "runtime/uikit/UIApplication.h"

#include <cctype>
#include <csignal>
#include <set>

#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/uikit/UIApplicationDelegate.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UILocalNotificationSchedule.h"
#include "runtime/uikit/UIUserNotificationSettings.h"
#include "runtime/uikit/UIWindow.h"

namespace {
// Operations of the application object; the user-notification ones exist only from system version 8.
const std::set<std::string> kSelectors = {
    "applicationIconBadgeNumber",
    "setApplicationIconBadgeNumber:",
    "registerForRemoteNotificationTypes:",
    "setStatusBarHidden:",
    "setStatusBarHidden:withAnimation:",
    "keyWindow",
    "windows",
    "applicationState",
};
const std::set<std::string> kSelectorsFrom8 = {
    "registerUserNotificationSettings:",
    "currentUserNotificationSettings",
    "registerForRemoteNotifications",
};
}  // namespace

std::shared_ptr<UIApplication> UIApplication::sharedApplication() {
    // Must be owned by a shared_ptr: weak_from_this would otherwise be empty, so postLifeCycle
    // would send a null sender and the settings answer would never arrive.
    static const auto app = std::make_shared<UIApplication>();
    return app;
}

void UIApplication::registerUserNotificationSettings(
    const std::shared_ptr<UIUserNotificationSettings>& settings) {
    // Null settings are recorded as types 0 and still answered.
    registrations_.push_back({"registerUserNotificationSettings:", settings ? settings->types() : 0u});
    settings_ = settings;
    std::weak_ptr<UIApplication> weak = weak_from_this();
    // Posted, not called, so the caller returns before the delegate hears. The delegate is looked
    // up when the block runs, so one set in the meantime gets the answer.
    NSRunLoop::mainRunLoop().post([weak, settings] {
        auto app = weak.lock();
        if (!app) return;
        if (auto d = app->delegate()) d->didRegisterUserNotificationSettings(*app, settings);
    });
}

void UIApplication::registerForRemoteNotificationTypes(unsigned types) {
    registrations_.push_back({"registerForRemoteNotificationTypes:", types});
}

void UIApplication::registerForRemoteNotifications() {
    registrations_.push_back({"registerForRemoteNotifications", 0u});
}

// An override wins over both lists. With system version 7.1, "registerForRemoteNotifications"
// answers false, with 8.0 true, unless setRespondsToSelector has fixed the answer.
bool UIApplication::respondsToSelector(const std::string& selector) const {
    auto it = respondsOverrides_.find(selector);
    if (it != respondsOverrides_.end()) return it->second;
    if (kSelectors.count(selector)) return true;
    if (kSelectorsFrom8.count(selector)) return UIDevice::currentDevice()->systemVersionFloat() >= 8.0f;
    return false;
}

void UIApplication::setRespondsToSelector(const std::string& selector, bool responds) {
    respondsOverrides_[selector] = responds;
}

bool UIApplication::stop(int exitCode) {
    if (!running_.load()) return false;
    bool expected = false;
    // The exchange lets one caller through even when threads race. After stop(3), a stop(5) also
    // returns true but the exit code stays 3.
    if (!stopping_.compare_exchange_strong(expected, true)) return true;  // the first request decides
    // Stored before the loop is stopped, so endMain finds it once the loop returns.
    exitCode_.store(exitCode);
    NSRunLoop::mainRunLoop().stop();
    return true;
}

void UIApplication::terminate() {
    if (!running_.load() || stopping_.load()) return;
    if (auto d = delegate()) d->willTerminate(*this);
    postLifeCycle(UIApplicationWillTerminateNotification);
    // If the delegate or an observer has already called stop(3) above, that request stands and
    // this one changes nothing.
    stop(0);
}

void UIApplication::simulateResignActive() {
    if (state_ != UIApplicationStateActive) return;
    state_ = UIApplicationStateInactive;
    if (auto d = delegate()) d->willResignActive(*this);
    postLifeCycle(UIApplicationWillResignActiveNotification);
}

void UIApplication::simulateBecomeActive() {
    if (state_ != UIApplicationStateInactive) return;
    state_ = UIApplicationStateActive;
    if (auto d = delegate()) d->didBecomeActive(*this);
    postLifeCycle(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::simulateEnterBackground() {
    if (state_ == UIApplicationStateBackground) return;
    // Leaves the active state first: active, inactive, background, with willResignActive before
    // didEnterBackground. From inactive this call returns at once.
    simulateResignActive();
    state_ = UIApplicationStateBackground;
    if (auto d = delegate()) d->didEnterBackground(*this);
    postLifeCycle(UIApplicationDidEnterBackgroundNotification);
}

void UIApplication::simulateEnterForeground() {
    if (state_ != UIApplicationStateBackground) return;
    // Passes through inactive because simulateBecomeActive acts from that state only.
    state_ = UIApplicationStateInactive;
    if (auto d = delegate()) d->willEnterForeground(*this);
    postLifeCycle(UIApplicationWillEnterForegroundNotification);
    simulateBecomeActive();
}

void UIApplication::simulateMemoryWarning() {
    if (auto d = delegate()) d->didReceiveMemoryWarning(*this);
    postLifeCycle(UIApplicationDidReceiveMemoryWarningNotification);
}

void UIApplication::simulateLocalNotification(const std::shared_ptr<UILocalNotification>& notification) {
    if (auto d = delegate()) d->didReceiveLocalNotification(*this, notification);
}

bool UIApplication::simulateOpenURL(const std::string& url, const std::string& sourceApplication,
                                    const Json::Value& annotation) {
    auto d = delegate();
    if (!d) return false;
    return d->openURL(*this, url, sourceApplication, annotation);
}

void UIApplication::postLifeCycle(const char* name) {
    NSNotificationCenter::defaultCenter().postNotificationName(name, weak_from_this().lock());
}

UIBackgroundTaskIdentifier UIApplication::beginBackgroundTaskWithExpirationHandler(std::function<void()> handler) {
    if (backgroundTasksDenied_) return UIBackgroundTaskInvalid;
    // Incremented before use, so the first id is 1 and 0 stays free for UIBackgroundTaskInvalid.
    UIBackgroundTaskIdentifier id = ++lastBackgroundTask_;
    backgroundTasks_[id] = std::move(handler);
    return id;
}

void UIApplication::endBackgroundTask(UIBackgroundTaskIdentifier task) {
    backgroundTasks_.erase(task);
}

// Works from a copy of the ids, since handlers erase from the map while it would be walked. Ids
// grow, so map order is oldest first. Tasks begun by a handler are not expired in this pass, and a
// task whose handler does not end it stays counted.
void UIApplication::expireBackgroundTasks() {
    std::vector<UIBackgroundTaskIdentifier> ids;
    for (const auto& [id, handler] : backgroundTasks_) ids.push_back(id);
    for (auto id : ids) {
        auto it = backgroundTasks_.find(id);
        if (it == backgroundTasks_.end()) continue;  // ended by an earlier handler
        // A copy, because the handler normally ends its own task, which destroys the stored
        // function while it would still be running.
        auto handler = it->second;
        if (handler) handler();
    }
}

namespace {
std::string schemeOf(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return "";
    std::string scheme = url.substr(0, colon);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}
}  // namespace

bool UIApplication::canOpenURL(const std::string& url) const {
    std::string scheme = schemeOf(url);
    if (scheme.empty()) return false;
    auto it = openableSchemes_.find(scheme);
    // Set schemes are asked before the built-in ones, so setCanOpenScheme("http", false) makes
    // http URLs refused.
    if (it != openableSchemes_.end()) return it->second;
    return scheme == "http" || scheme == "https" || scheme == "itms-services";
}

bool UIApplication::openURL(const std::string& url) {
    // Recorded before the check, so refused URLs are listed too.
    openedURLs_.push_back(url);
    return canOpenURL(url);
}

void UIApplication::setCanOpenScheme(const std::string& scheme, bool canOpen) {
    // The added colon lets schemeOf normalise the key as canOpenURL does: "MyApp" becomes "MyApp:"
    // and is stored as "myapp".
    openableSchemes_[schemeOf(scheme + ":")] = canOpen;
}

bool UIApplication::scheduleLocalNotification(const UILocalNotification& notification) {
    return UILocalNotificationSchedule::shared().schedule(notification);
}

std::vector<std::shared_ptr<const UILocalNotification>> UIApplication::scheduledLocalNotifications() const {
    return UILocalNotificationSchedule::shared().scheduled();
}

void UIApplication::cancelLocalNotification(const std::shared_ptr<const UILocalNotification>& notification) {
    UILocalNotificationSchedule::shared().cancel(notification);
}

void UIApplication::cancelAllLocalNotifications() { UILocalNotificationSchedule::shared().cancelAll(); }

// Notifications held by UILocalNotificationSchedule are left as they are. Background task ids
// start from 1 again.
void UIApplication::reset() {
    if (running_.load()) return;
    backgroundTasks_.clear();
    lastBackgroundTask_ = 0;
    backgroundTasksDenied_ = false;
    openedURLs_.clear();
    openableSchemes_.clear();
    delegate_.reset();
    ownedDelegate_.reset();
    state_ = UIApplicationStateInactive;
    badgeNumber_ = 0;
    statusBarHidden_ = false;
    statusBarOrientation_ = UIInterfaceOrientationLandscapeRight;
    statusBarRotationDuration_ = 0.3;
    settings_.reset();
    registrations_.clear();
    respondsOverrides_.clear();
    keyWindow_.reset();
    windows_.clear();
    stopping_ = false;
    exitCode_ = 0;
}

void UIApplication::beginMain(std::shared_ptr<UIApplicationDelegate> owner) {
    ownedDelegate_ = std::move(owner);
    // The weak pointer is what delegate() reads; ownedDelegate_ keeps the object alive until
    // endMain.
    delegate_ = ownedDelegate_;
    state_ = UIApplicationStateInactive;
    stopping_ = false;
    exitCode_ = 0;
    // Set last: stop refuses while this is false, so a request from another thread cannot be wiped
    // by the two resets above.
    running_ = true;
}

int UIApplication::endMain() {
    running_ = false;
    int code = exitCode_.load();
    ownedDelegate_.reset();
    return code;
}

void UIApplication::launch(const Json::Value& launchOptions) {
    // Notifications kept from an earlier run fire during this one.
    UILocalNotificationSchedule::shared().load();
    auto d = delegate();
    if (d) d->didFinishLaunchingWithOptions(*this, launchOptions);
    postLifeCycle(UIApplicationDidFinishLaunchingNotification);
    // The delegate or an observer may have stopped the application during launch; it then stays
    // inactive and didBecomeActive is not sent.
    if (stopping_.load()) return;
    simulateBecomeActive();
}

// Runs delegate code and observers, so it belongs on the main thread, not inside the signal
// handler itself. Other signals are ignored.
void UIApplication::handleSignal(int signalNumber) {
    switch (signalNumber) {
        case SIGINT:
        case SIGTERM:
            terminate();
            break;
        case SIGUSR1:
            simulateEnterBackground();
            break;
        case SIGUSR2:
            simulateEnterForeground();
            break;
        default:
            break;
    }
}

void UIApplication::windowDidShow(const std::shared_ptr<UIWindow>& window) {
    if (!window) return;
    for (auto& w : windows_) {
        if (w == window) return;
    }
    // The list keeps windows in the order first shown and owns them until they are hidden or
    // reset.
    windows_.push_back(window);
}

void UIApplication::windowDidBecomeKey(const std::shared_ptr<UIWindow>& window) {
    if (!window) return;
    // Listed first, since keyWindow_ is weak and does not keep the window alive.
    windowDidShow(window);
    keyWindow_ = window;
}

void UIApplication::windowDidHide(const std::shared_ptr<UIWindow>& window) {
    std::erase(windows_, window);
    // No other window takes over as key; keyWindow() is null until one is made key.
    if (keyWindow_.lock() == window) keyWindow_.reset();
}
