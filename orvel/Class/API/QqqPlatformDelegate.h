#pragma once

#include <functional>

#include "orvel/Class/API/QqqPlatformCallbackResult.h"

// The channel layer's receiver of the front end's results. Every callback is optional: an empty slot is a
// callback the delegate does not implement, and senders check for it. The front end holds its delegate
// weakly. Main thread.
class QqqPlatformDelegate {
  public:
    virtual ~QqqPlatformDelegate() = default;

    std::function<void(const QqqPlatformCallbackResult&)> initCallBack;
    std::function<void(const QqqPlatformCallbackResult&)> loginCallBack;
    std::function<void(const QqqPlatformCallbackResult&)> paymentCallback;
    // The presented screens of the front end were dismissed.
    std::function<void()> sdkViewClosedCallback;
};
