#pragma once

#include <json/value.h>

#include <functional>
#include <memory>
#include <string>

class UIApplication;
class UILocalNotification;
class UIUserNotificationSettings;

// The application delegate. Every operation is optional on the device, so each has a default that does what
// the device does without a delegate method.
class UIApplicationDelegate {
  public:
    virtual ~UIApplicationDelegate() = default;

    virtual bool didFinishLaunchingWithOptions(UIApplication& application, const Json::Value& launchOptions) {
        return true;
    }
    // Answer false to refuse the URL.
    virtual bool openURL(UIApplication& application, const std::string& url,
                         const std::string& sourceApplication, const Json::Value& annotation) {
        return false;
    }
    virtual void willResignActive(UIApplication& application) {}
    virtual void didBecomeActive(UIApplication& application) {}
    virtual void didEnterBackground(UIApplication& application) {}
    virtual void willEnterForeground(UIApplication& application) {}
    virtual void didReceiveLocalNotification(UIApplication& application,
                                             const std::shared_ptr<UILocalNotification>& notification) {}
    virtual void didRegisterUserNotificationSettings(
        UIApplication& application, const std::shared_ptr<UIUserNotificationSettings>& settings) {}
    virtual void willTerminate(UIApplication& application) {}
    virtual void didReceiveMemoryWarning(UIApplication& application) {}

    // Delegate classes by name, as the platform creates its delegate from a class name. Registering a name
    // again replaces the factory.
    using Factory = std::function<std::shared_ptr<UIApplicationDelegate>()>;
    static void registerClass(const std::string& className, Factory factory);
    static bool isClassRegistered(const std::string& className);
    // A new instance, or nullptr for an unknown name.
    static std::shared_ptr<UIApplicationDelegate> createInstance(const std::string& className);
};
