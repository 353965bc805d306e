#pragma once

#include "runtime/uikit/UIViewController.h"

// The login screen, a child of the key window's root view controller.
class QxLoginViewController : public UIViewController {
  public:
    const char* className() const override { return "QxLoginViewController"; }
};
