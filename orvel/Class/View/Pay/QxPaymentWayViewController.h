#pragma once

#include <optional>
#include <string>

#include "runtime/uikit/UIViewController.h"

// The payment way screen, the root of the recharge stack for a fixed amount.
class QxPaymentWayViewController : public UIViewController {
  public:
    const char* className() const override { return "QxPaymentWayViewController"; }

    // The channel's user id of the recharge; nil for a platform login.
    const std::optional<std::string>& customId() const { return customId_; }
    void setCustomId(std::optional<std::string> customId) { customId_ = std::move(customId); }

  private:
    std::optional<std::string> customId_;
};
