#pragma once

#include <memory>

#include "runtime/uikit/CGGeometry.h"

// The main screen. The default is a landscape phone: 568 x 320 points at scale 2.
class UIScreen {
  public:
    static std::shared_ptr<UIScreen> mainScreen();

    CGRect bounds() const { return bounds_; }
    void setBounds(const CGRect& bounds) { bounds_ = bounds; }
    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale; }

    void reset();

  private:
    CGRect bounds_ = CGRectMake(0, 0, 568, 320);
    double scale_ = 2.0;
};
