#pragma once

#include <memory>
#include <string>

#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UILabel.h"

class NSTimer;

// The verification-code button: after startCount it is disabled and an overlay counts down once a second from
// `count`; at 0 (or on stopCount) it is enabled again and the overlay hides. The owner sets the normal title.
// The timer holds the button weakly and is invalidated with it; startCount while counting starts over.
class QxTimerButton : public UIButton {
  public:
    explicit QxTimerButton(const CGRect& frame = CGRectZero);
    ~QxTimerButton() override;
    const char* className() const override { return "QxTimerButton"; }

    static std::shared_ptr<QxTimerButton> initWithFrame(const CGRect& frame);

    // Start value of the next countdown; 30 at creation.
    int count() const { return count_; }
    void setCount(int count) { count_ = count; }
    // Needs the button to be owned by a shared_ptr, as every view is.
    void startCount();
    void stopCount();
    bool isCounting() const { return countTimer_ != nullptr; }

    // Kept for the owner; the button does not read it.
    const std::string& countedText() const { return countedText_; }
    void setCountedText(std::string text) { countedText_ = std::move(text); }

    const std::shared_ptr<UILabel>& countLabel() const { return countLabel_; }

    void layoutSubviews() override;

  private:
    void tick();
    void showCount();

    std::shared_ptr<UILabel> countLabel_;
    std::shared_ptr<NSTimer> countTimer_;
    int currentCount_ = 30;
    int count_ = 30;
    std::string countedText_;
};
