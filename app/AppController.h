#pragma once

#include <functional>
#include <memory>
#include <string>

#include "runtime/uikit/UIApplicationDelegate.h"

class RootViewController;
class UIWindow;
class EAGLView;

// The application delegate: launches the window, the engine's GL view and the engine, forwards the life cycle
// to the engine and every opened URL to the channel layer.
class AppController : public UIApplicationDelegate {
public:
    bool didFinishLaunchingWithOptions(UIApplication& application, const Json::Value& launchOptions) override;
    bool openURL(UIApplication& application, const std::string& url, const std::string& sourceApplication,
                 const Json::Value& annotation) override;
    void willResignActive(UIApplication& application) override;
    void didBecomeActive(UIApplication& application) override;
    void didEnterBackground(UIApplication& application) override;
    void willEnterForeground(UIApplication& application) override;
    void didReceiveLocalNotification(UIApplication& application,
                                     const std::shared_ptr<UILocalNotification>& notification) override;
    void didRegisterUserNotificationSettings(UIApplication& application,
                                             const std::shared_ptr<UIUserNotificationSettings>& settings) override;

    // Registers the class under the name "AppController" for UIApplicationMain.
    static void registerClass();

    // Where opened URLs go: the payment-result handler of the channel layer. Empty until one is installed.
    using URLHandler = std::function<void(const std::string& url, const std::string& sourceApplication)>;
    static void setPaymentResultHandler(URLHandler handler);

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<RootViewController> viewController;
};
