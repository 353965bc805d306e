/*
 * Shows a score as a row of stars, made once at fixed places and switched between two images by
 * setScore.
 */
#include "orvel/Class/View/Common/KStarsView.h"

#include "orvel/Class/Public/PublicKit.h"

namespace {
constexpr double kStarSide = 11;
constexpr double kStarGap = 2;
}  // namespace

KStarsView::KStarsView(const CGRect& frame) : UIView(frame) {
    for (std::size_t i = 0; i < stars_.size(); ++i) {
        stars_[i] = std::make_shared<UIImageView>(
            CGRectMake(static_cast<double>(i) * (kStarSide + kStarGap), 0, kStarSide, kStarSide));
        addSubview(stars_[i]);
    }
    setScore(0);
}

std::shared_ptr<KStarsView> KStarsView::initWithFrame(const CGRect& frame) {
    return std::make_shared<KStarsView>(frame);
}

void KStarsView::setScore(float score) {
    auto off = PublicKit::setLocaImage("qqq_star_off");
    auto on = PublicKit::setLocaImage("qqq_star_on");
    // The star at index i lights once the score reaches i + 1, with no half stars: 0.9 lights none
    // and 1.5 only the first.
    for (std::size_t i = 0; i < stars_.size(); ++i)
        stars_[i]->setImage(score >= static_cast<float>(i + 1) ? on : off);
    score_ = score;
}
