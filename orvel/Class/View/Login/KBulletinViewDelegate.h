#pragma once

class KBulletinView;
class UIButton;

// The bulletin screen's one-method delegate: the button press, with the button.
class KBulletinViewDelegate {
  public:
    virtual ~KBulletinViewDelegate() = default;
    virtual void buttonClicked(KBulletinView& bulletinView, UIButton& button) = 0;
};
