#pragma once

#include <cstdint>
#include <memory>

#include "orvelLogic/Products/QxAbstractSDK.h"

// An adapter shell for another channel: no operation of its own, and not the adapter of this build.
class VodrexApplePaySDK : public QxAbstractSDK {
  public:
    // Created on first use, never destroyed.
    static const std::shared_ptr<VodrexApplePaySDK>& sharedSDK();

    // Never used.
    std::int64_t repeatTimes = 0;
    bool isPaying = false;
};
