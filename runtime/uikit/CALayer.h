#pragma once

#include "runtime/uikit/UIColor.h"

// The drawing properties of a view's layer that the screens set: rounded corners, a border and clipping.
// Every view has one (UIView::layer()); clipping is the same setting as the view's clipsToBounds.
class CALayer {
  public:
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius < 0 ? 0 : radius; }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width) { borderWidth_ = width < 0 ? 0 : width; }
    const UIColor& borderColor() const { return borderColor_; }
    void setBorderColor(const UIColor& color) { borderColor_ = color; }
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks) { masksToBounds_ = masks; }

  private:
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    UIColor borderColor_ = UIColor::blackColor();
    bool masksToBounds_ = false;
};
