#pragma once

class KLoginView;
class UIButton;

// The login screen's one-method delegate: every button press, with the button; its tag says which.
class KLoginViewDelegate {
  public:
    virtual ~KLoginViewDelegate() = default;
    virtual void buttonClicked(KLoginView& loginView, UIButton& button) = 0;
};
