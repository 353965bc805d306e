#pragma once

#include <cstdint>
#include <memory>
#include <string>

class UIViewController;

// The front end's initialisation record. A copy is a new record with every field copied.
struct QqqPlatformInitInfo {
    // The view controller field starts as the key window's root view controller (null without one).
    QqqPlatformInitInfo();

    std::string fromId;  // channel id; empty: read from the bundle file "XvChannel"
    std::string gameId;
    std::int32_t assistiveTouchLocation = 1;  // 1 to 6
    bool landscape = false;
    // Carried, never read: the front end's screens attach to the key window's root view controller.
    std::shared_ptr<UIViewController> viewController;
    bool debug = false;  // the front end's debug lines
    std::string weixinAppId;

    bool isDebug() const { return debug; }
};
