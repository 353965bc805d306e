#pragma once

#include <memory>
#include <string>

class QxAbstractSDK;

// Which channel this build targets and the adapter that serves it. Stateless.
class QxPlatformSDKFactory {
  public:
    // A once-created instance; nothing uses it.
    static const std::shared_ptr<QxPlatformSDKFactory>& factory();

    // The adapter compiled into the build: the working adapter, created (and made the front end's delegate) on
    // the first call.
    static std::shared_ptr<QxAbstractSDK> sdkInstance();

    static std::string channelForSDK() { return "xv"; }
    static std::string platformVersionForSDK() { return "2.4"; }
    static std::string channelNumForSDK() { return "0"; }
    static bool canShowAccountCenter() { return false; }
};
