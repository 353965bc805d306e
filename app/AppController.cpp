/*
 * Brings the game up inside the platform's application life cycle and passes later events on.
 * Launch asks for notifications, builds the window, GL view and view controller, installs the
 * channel implementation and the payment handler, and starts the engine last, so that everything
 * above is in place when it runs. After that the callbacks are thin: activity changes go to the
 * director, background and foreground changes to the engine application, and opened URLs to one
 * process-wide handler that launch installs.
 */
#include "app/AppController.h"

#include <optional>

#include "app/RootViewController.h"
#include "channel/PlatformInterface.h"
#include "orvelLogic/QxIntegratedSDK.h"
#include "runtime/device/AVAudioSession.h"
#include "runtime/engine/CCApplication.h"
#include "runtime/engine/CCDirector.h"
#include "runtime/foundation/HttpTransfer.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/uikit/EAGLView.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UIScreen.h"
#include "runtime/uikit/UIUserNotificationSettings.h"
#include "runtime/uikit/UIWindow.h"
#include "sources/AppDelegate.h"
#include "sources/UnionInterfaceMgr.h"

USING_NS_CC;

namespace {

// The engine application object, registered as the shared application by its constructor before main runs.
AppDelegate s_sharedApplication;

// Built on the first call and returned by reference, so the setter and openURL work on the same
// handler.
AppController::URLHandler& paymentResultHandler() {
    static AppController::URLHandler handler;
    return handler;
}

constexpr unsigned kNotificationTypes =
    UIUserNotificationTypeBadge | UIUserNotificationTypeSound | UIUserNotificationTypeAlert;

}  // namespace

void AppController::registerClass() {
    UIApplicationDelegate::registerClass("AppController", [] { return std::make_shared<AppController>(); });
}

// Replaces the handler installed before; an empty one turns forwarding off, because openURL tests
// it before calling.
void AppController::setPaymentResultHandler(URLHandler handler) { paymentResultHandler() = std::move(handler); }

bool AppController::didFinishLaunchingWithOptions(UIApplication& application, const Json::Value& launchOptions) {
    const float version = UIDevice::currentDevice()->systemVersionFloat();
    // From 8.0 the settings are registered first and remote registration follows in
    // didRegisterUserNotificationSettings; older systems do both in the single call below.
    if (version >= 8.0f && application.respondsToSelector("registerUserNotificationSettings:")) {
        application.registerUserNotificationSettings(UIUserNotificationSettings::settingsForTypes(kNotificationTypes));
    } else {
        application.registerForRemoteNotificationTypes(kNotificationTypes);
    }

    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());

    auto glView = EAGLView::viewWithFrame(window->bounds(), kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES, false,
                                          nullptr, false, 0);
    glView->setMultipleTouchEnabled(true);  // the device view also sets up the engine's view it draws into

    viewController = std::make_shared<RootViewController>();
    viewController->setWantsFullScreenLayout(true);
    viewController->setView(glView);

    // One channel implementation for the process's life; the manager keeps a plain pointer to it.
    static UnionInterface* const channel = new PlatformInterface();
    UnionInterfaceMgr::setInterface(channel);
    // Payment providers return through opened URLs; the integration layer hands them to the front end.
    setPaymentResultHandler([](const std::string& url, const std::string& sourceApplication) {
        // An empty source application becomes nullopt, so the receiver can tell "no source given"
        // from a name.
        QxIntegratedSDK::sharedSDK()->handlePaymentResultCallBack(
            NSURL::URLWithString(url),
            sourceApplication.empty() ? std::nullopt : std::optional<std::string>(sourceApplication));
    });

    // Below 6.0 the view is also added to the window by hand, before the controller becomes its
    // root.
    if (version < 6.0f) window->addSubview(viewController->view());
    window->setRootViewController(viewController);

    window->makeKeyAndVisible();
    application.setStatusBarHidden(true);
    // Laid out by hand so that the GL view has had a layout pass before the engine starts below.
    glView->layoutSubviews();

    // Once, before any transfer: TLS transfers run on several worker threads at once, and OpenSSL 1.1+ sets up
    // its own locking inside this initialisation.
    qz::http::globalInit();

    CCApplication::sharedApplication()->run();
    return true;
}

bool AppController::openURL(UIApplication& application, const std::string& url, const std::string& sourceApplication,
                            const Json::Value& annotation) {
    // Reports the URL as handled even when no handler is installed.
    if (auto& handler = paymentResultHandler()) handler(url, sourceApplication);
    return true;
}

void AppController::willResignActive(UIApplication& application) { CCDirector::sharedDirector()->pause(); }

void AppController::didBecomeActive(UIApplication& application) { CCDirector::sharedDirector()->resume(); }

void AppController::didEnterBackground(UIApplication& application) {
    CCApplication::sharedApplication()->applicationDidEnterBackground();
}

void AppController::willEnterForeground(UIApplication& application) {
    // The audio session is active again before the engine hears of the foreground; nullptr means
    // no error is collected.
    AVAudioSession::sharedInstance()->setActive(true, nullptr);
    CCApplication::sharedApplication()->applicationWillEnterForeground();
}

void AppController::didReceiveLocalNotification(UIApplication& application,
                                                const std::shared_ptr<UILocalNotification>& notification) {
    application.setApplicationIconBadgeNumber(0);
}

void AppController::didRegisterUserNotificationSettings(UIApplication& application,
                                                        const std::shared_ptr<UIUserNotificationSettings>& settings) {
    // Second step of the registration begun at launch on 8.0 and later; the granted settings are
    // not consulted.
    application.registerForRemoteNotifications();
}
