#pragma once

class KRegisterView;
class UIButton;

// The registration screen's one-method delegate: every button press, with the button; its tag says which.
class KRegisterViewDelegate {
  public:
    virtual ~KRegisterViewDelegate() = default;
    virtual void buttonClicked(KRegisterView& registerView, UIButton& button) = 0;
};
