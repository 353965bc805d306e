#pragma once

#include <memory>

#include "runtime/uikit/CGGeometry.h"

// The main screen: a phone of 320 x 568 points held upright, at scale 2. Its bounds follow the status bar's
// orientation from system version 8 on (568 x 320 in landscape, the default), and stay portrait before.
class UIScreen {
  public:
    static std::shared_ptr<UIScreen> mainScreen();

    CGRect bounds() const;
    // The bounds as they read now; the screen keeps the upright size they give.
    void setBounds(const CGRect& bounds);
    // Upright: width the shorter side.
    CGSize portraitSize() const { return portrait_; }
    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale > 0 ? scale : 1.0; }

    void reset();

  private:
    bool boundsAreLandscape() const;
    CGSize portrait_{320, 568};
    double scale_ = 2.0;
};
