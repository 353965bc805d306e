#pragma once

#include <string>

#include "runtime/uikit/UIViewController.h"

// The bank-card plugin's own screen, shown while a payment runs: a title and the order number. Its view is
// named "unionPayCardScreen", the order number's label "unionPayOrderNumber".
class UnionPayCardScreen : public UIViewController {
  public:
    explicit UnionPayCardScreen(std::string orderNumber) : orderNumber_(std::move(orderNumber)) {}
    const char* className() const override { return "UnionPayCardScreen"; }
    const std::string& orderNumber() const { return orderNumber_; }
    // Fits every orientation of the screen it is shown over.
    unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskAll; }
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) override { return true; }

    void viewDidLoad() override;

  private:
    std::string orderNumber_;
};
