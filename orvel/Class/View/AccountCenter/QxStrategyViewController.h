#pragma once

#include "runtime/uikit/UIViewController.h"

// The game-guide placeholder screen: only its title.
class QxStrategyViewController : public UIViewController {
  public:
    const char* className() const override { return "QxStrategyViewController"; }
    void viewDidLoad() override;
};
