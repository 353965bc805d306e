#pragma once

#include "runtime/uikit/UIViewController.h"

// The phone binding screen that the account tab pushes, in bind mode (phoneBinding) or unbind mode. Empty for
// now: the form comes later.
class QxBindingPhoneViewController : public UIViewController {
  public:
    const char* className() const override { return "QxBindingPhoneViewController"; }

    bool phoneBinding() const { return phoneBinding_; }
    void setPhoneBinding(bool binding) { phoneBinding_ = binding; }

  private:
    bool phoneBinding_ = false;
};
