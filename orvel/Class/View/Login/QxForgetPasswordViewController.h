#pragma once

#include <string>

#include "runtime/uikit/UIViewController.h"

// The first password-recovery screen: reached from the login screen with the account typed there.
class QxForgetPasswordViewController : public UIViewController {
  public:
    const char* className() const override { return "QxForgetPasswordViewController"; }

    const std::string& userName() const { return userName_; }
    void setUserName(std::string userName) { userName_ = std::move(userName); }

  private:
    std::string userName_;
};
