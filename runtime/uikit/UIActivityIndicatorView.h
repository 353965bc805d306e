#pragma once

#include "runtime/uikit/UIView.h"

enum UIActivityIndicatorViewStyle {
    UIActivityIndicatorViewStyleWhiteLarge = 0,
    UIActivityIndicatorViewStyleWhite = 1,
    UIActivityIndicatorViewStyleGray = 2,
};

// The spinning wheel: twelve spokes in the style's colour, 37 points for the large style and 20 for the
// others. Stopped, it hides when hidesWhenStopped (the default). Drawn still, its first spoke brightest.
class UIActivityIndicatorView : public UIView {
  public:
    explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyleWhite);
    const char* className() const override { return "UIActivityIndicatorView"; }

    UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
    void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style);
    UIColor color() const { return color_; }
    void setColor(const UIColor& color) { color_ = color; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    void drawRect(CGContext& context, const CGRect& rect) override;
    std::string debugState() const override;

  private:
    UIActivityIndicatorViewStyle style_;
    UIColor color_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
};
