#pragma once

#include "runtime/uikit/UIViewController.h"

// The password change screen that the account tab pushes. Empty for now: the form comes later.
class QxChangePasswordViewController : public UIViewController {
  public:
    const char* className() const override { return "QxChangePasswordViewController"; }
};
