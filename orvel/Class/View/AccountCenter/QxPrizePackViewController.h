#pragma once

#include "runtime/uikit/UIViewController.h"

// The account centre's prize-pack tab. An empty screen for now: the prize packs come later.
class QxPrizePackViewController : public UIViewController {
  public:
    const char* className() const override { return "QxPrizePackViewController"; }
};
