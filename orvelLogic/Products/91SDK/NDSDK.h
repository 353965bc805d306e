#pragma once

#include <memory>

#include "orvelLogic/Products/QxAbstractSDK.h"
#include "runtime/uikit/UIAlertViewDelegate.h"

// An adapter shell for another channel: no operation of its own, and not the adapter of this build.
class NDSDK : public QxAbstractSDK, public UIAlertViewDelegate {
  public:
    // Created on first use, never destroyed.
    static const std::shared_ptr<NDSDK>& sharedSDK();
};
