#pragma once

#include <memory>

#include "orvelLogic/Products/QxAbstractSDK.h"

// An adapter shell for another channel: no operation of its own, and not the adapter of this build.
class DJSDK : public QxAbstractSDK {
  public:
    // Created on first use, never destroyed.
    static const std::shared_ptr<DJSDK>& sharedSDK();
};
