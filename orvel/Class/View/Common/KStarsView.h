#pragma once

#include <array>
#include <memory>

#include "runtime/uikit/UIImageView.h"
#include "runtime/uikit/UIView.h"

// Five 11-point rating stars in a row, 2 points apart: star i is lit when the score reaches i.
class KStarsView : public UIView {
  public:
    explicit KStarsView(const CGRect& frame = CGRectZero);
    const char* className() const override { return "KStarsView"; }

    static std::shared_ptr<KStarsView> initWithFrame(const CGRect& frame);

    float score() const { return score_; }
    void setScore(float score);

    // star1 to star5.
    const std::array<std::shared_ptr<UIImageView>, 5>& stars() const { return stars_; }

  private:
    std::array<std::shared_ptr<UIImageView>, 5> stars_;
    float score_ = 0;
};
