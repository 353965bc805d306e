#pragma once

class KResetPasswordView;
class UIButton;

// The reset screen's one-method delegate: the button press, with the button.
class KResetPasswordViewDelegate {
  public:
    virtual ~KResetPasswordViewDelegate() = default;
    virtual void buttonClicked(KResetPasswordView& resetPasswordView, UIButton& button) = 0;
};
