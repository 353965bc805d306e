#pragma once

#include "runtime/uikit/UIViewController.h"

// The game-forum placeholder screen: only its title.
class QxForumViewController : public UIViewController {
  public:
    const char* className() const override { return "QxForumViewController"; }
    void viewDidLoad() override;
};
