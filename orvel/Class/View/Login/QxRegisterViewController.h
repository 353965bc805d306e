#pragma once

#include "runtime/uikit/UIViewController.h"

// The one-tap registration screen, reached from the login screen.
class QxRegisterViewController : public UIViewController {
  public:
    const char* className() const override { return "QxRegisterViewController"; }
};
