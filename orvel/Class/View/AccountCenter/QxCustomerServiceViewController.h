#pragma once

#include <memory>

#include "runtime/uikit/UITextField.h"
#include "runtime/uikit/UIViewController.h"

// The customer-service placeholder screen: one question field on the light grey page.
class QxCustomerServiceViewController : public UIViewController {
  public:
    const char* className() const override { return "QxCustomerServiceViewController"; }
    void viewDidLoad() override;

    // Named "questionField"; null until the view has loaded.
    const std::shared_ptr<UITextField>& questionField() const { return questionField_; }

  private:
    std::shared_ptr<UITextField> questionField_;
};
