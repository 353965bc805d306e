#pragma once

class KForgetPasswordView;
class UIButton;

// The recovery screen's one-method delegate: every button press, with the button; its tag says which.
class KForgetPasswordViewDelegate {
  public:
    virtual ~KForgetPasswordViewDelegate() = default;
    virtual void buttonClicked(KForgetPasswordView& forgetPasswordView, UIButton& button) = 0;
};
