#include "runtime/uikit/UIApplication.h"

#include <csignal>
#include <set>

#include "runtime/foundation/NSRunLoop.h"
#include "runtime/uikit/UIApplicationDelegate.h"
#include "runtime/uikit/UIDevice.h"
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
    static const auto app = std::make_shared<UIApplication>();
    return app;
}

void UIApplication::registerUserNotificationSettings(
    const std::shared_ptr<UIUserNotificationSettings>& settings) {
    registrations_.push_back({"registerUserNotificationSettings:", settings ? settings->types() : 0u});
    settings_ = settings;
    std::weak_ptr<UIApplication> weak = weak_from_this();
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
    if (!stopping_.compare_exchange_strong(expected, true)) return true;  // the first request decides
    exitCode_.store(exitCode);
    NSRunLoop::mainRunLoop().stop();
    return true;
}

void UIApplication::terminate() {
    if (!running_.load() || stopping_.load()) return;
    if (auto d = delegate()) d->willTerminate(*this);
    stop(0);
}

void UIApplication::simulateResignActive() {
    if (state_ != UIApplicationStateActive) return;
    state_ = UIApplicationStateInactive;
    if (auto d = delegate()) d->willResignActive(*this);
}

void UIApplication::simulateBecomeActive() {
    if (state_ != UIApplicationStateInactive) return;
    state_ = UIApplicationStateActive;
    if (auto d = delegate()) d->didBecomeActive(*this);
}

void UIApplication::simulateEnterBackground() {
    if (state_ == UIApplicationStateBackground) return;
    simulateResignActive();
    state_ = UIApplicationStateBackground;
    if (auto d = delegate()) d->didEnterBackground(*this);
}

void UIApplication::simulateEnterForeground() {
    if (state_ != UIApplicationStateBackground) return;
    state_ = UIApplicationStateInactive;
    if (auto d = delegate()) d->willEnterForeground(*this);
    simulateBecomeActive();
}

void UIApplication::simulateMemoryWarning() {
    if (auto d = delegate()) d->didReceiveMemoryWarning(*this);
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

void UIApplication::reset() {
    if (running_.load()) return;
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
    delegate_ = ownedDelegate_;
    state_ = UIApplicationStateInactive;
    stopping_ = false;
    exitCode_ = 0;
    running_ = true;
}

int UIApplication::endMain() {
    running_ = false;
    int code = exitCode_.load();
    ownedDelegate_.reset();
    return code;
}

void UIApplication::launch(const Json::Value& launchOptions) {
    auto d = delegate();
    if (d) d->didFinishLaunchingWithOptions(*this, launchOptions);
    if (stopping_.load()) return;
    simulateBecomeActive();
}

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
    windows_.push_back(window);
}

void UIApplication::windowDidBecomeKey(const std::shared_ptr<UIWindow>& window) {
    if (!window) return;
    windowDidShow(window);
    keyWindow_ = window;
}

void UIApplication::windowDidHide(const std::shared_ptr<UIWindow>& window) {
    std::erase(windows_, window);
    if (keyWindow_.lock() == window) keyWindow_.reset();
}
