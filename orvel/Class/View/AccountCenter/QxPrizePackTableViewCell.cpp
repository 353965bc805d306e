/*
 * Builds the row's subviews once in the constructor and then refills them for whichever pack the
 * row shows. Data comes in through setPrizePack, which writes the texts and picks a state;
 * setPackState stores that state and asks for a layout; layoutSubviews turns it into frames and
 * visibility. Nothing moves until that layout pass, so the last state set before it decides how
 * the row looks.
 */
#include "orvel/Class/View/AccountCenter/QxPrizePackTableViewCell.h"

#include "orvel/Class/Public/PublicKit.h"
#include "runtime/uikit/UIFont.h"

namespace {

constexpr double kIconX = 10, kIconSize = 57, kLabelWidth = 150, kLabelHeight = 20;
// Labels start 10 points right of the icon: 10 + 57 + 10 = 77.
constexpr double kLabelX = kIconX + kIconSize + 10;

// A pack without a date gives empty text, so its line shows the prefix alone.
std::string day(const std::optional<double>& date) {
    return date ? PublicKit::stringFromDate(*date, QxPrizePack::kDateFormat) : "";
}

// The frame stays zero here because layoutSubviews sets the real one.
std::shared_ptr<UILabel> label(const char* name, double fontSize, unsigned rgb) {
    auto l = std::make_shared<UILabel>(CGRectZero);
    l->setName(name);
    l->setFont(UIFont::systemFontOfSize(fontSize));
    l->setTextColor(PublicKit::colorWithHexValue(rgb, 1));
    l->setBackgroundColor(UIColor::clearColor());
    return l;
}

}  // namespace

QxPrizePackTableViewCell::QxPrizePackTableViewCell(UITableViewCellStyle style,
                                                   const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    setBackgroundColor(UIColor::clearColor());
    auto content = contentView();
    content->setUserInteractionEnabled(true);

    packImageView_ = std::make_shared<UIImageView>(CGRectMake(kIconX, 13, kIconSize, kIconSize));
    packImageView_->setName("packImageView");
    packImageView_->setImage(PublicKit::setLocaImage("qqq_icon_packs"));
    content->addSubview(packImageView_);

    packTitleLabel_ = label("packTitleLabel", 16, 0x414347);
    packDeatilsLabel_ = label("packDeatilsLabel", 12, 0x7E8285);
    packCommentLabel_ = label("packCommentLabel", 10, 0xA2A5A8);
    for (const auto& l : {packTitleLabel_, packDeatilsLabel_, packCommentLabel_}) content->addSubview(l);

    actionButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    actionButton_->setName("actionButton");
    actionButton_->setTitle("领取");
    actionButton_->titleLabel().setFont(UIFont::systemFontOfSize(12));
    actionButton_->setTitleColor(PublicKit::colorWithHexValue(0xD5714A, 1));
    actionButton_->setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
    // Both backgrounds are optional: without its image the button keeps its title and colours. The
    // caps of 5 and 7 points keep the image's edges from being stretched to the button's size.
    if (auto off = PublicKit::setLocaImage("qqq_receive_off"))
        actionButton_->setBackgroundImage(off->stretchableImageWithLeftCapWidth(5, 7));
    if (auto on = PublicKit::setLocaImage("qqq_receive_on"))
        actionButton_->setBackgroundImage(on->stretchableImageWithLeftCapWidth(5, 7),
                                          UIControlStateHighlighted);
    content->addSubview(actionButton_);
}

std::shared_ptr<QxPrizePackTableViewCell> QxPrizePackTableViewCell::initWithStyle(
    UITableViewCellStyle style, const std::string& reuseIdentifier) {
    return std::make_shared<QxPrizePackTableViewCell>(style, reuseIdentifier);
}

void QxPrizePackTableViewCell::setPrizePack(std::shared_ptr<QxPrizePack> prizePack) {
    prizePack_ = std::move(prizePack);
    // A null pack is stored, but the row keeps its former texts and state.
    if (!prizePack_) return;
    packTitleLabel_->setText(prizePack_->prizePackName);
    if (prizePack_->state == QxPrizePack::Claimed) {
        packDeatilsLabel_->setText("激活码：" + prizePack_->cdKey);
        packCommentLabel_->setText("领取日期：" + day(prizePack_->claimDate));
        setPackState(1);
    } else {
        // The comment label is not rewritten here; a reused row may still hold an old claiming day
        // in it, which the claimable layout hides.
        packDeatilsLabel_->setText("过期时间：" + day(prizePack_->expiryDate));
        setPackState(0);
    }
}

void QxPrizePackTableViewCell::setPackState(int packState) {
    packState_ = packState;
    setNeedsLayout();
}

void QxPrizePackTableViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const double width = contentView()->bounds().size.width;
    const bool claimable = packState_ == 0;
    // The labels take the row's free width (at least 150 points) up to the button or the right margin, so a
    // long name or code is not cut off at 150 points.
    const double room = width - kLabelX - (claimable ? 70 : 10);
    // On a 320-point row the claimable labels get 320 - 77 - 70 = 173 points and end at 250, 10
    // points before the button at 260. Claimed labels get 320 - 77 - 10 = 233, as there is no
    // button beside them.
    const double labelWidth = room > kLabelWidth ? room : kLabelWidth;
    packTitleLabel_->setFrame(CGRectMake(kLabelX, claimable ? 13 : 10, labelWidth, kLabelHeight));
    packDeatilsLabel_->setFrame(CGRectMake(kLabelX, claimable ? 36 : 33, labelWidth, kLabelHeight));
    packCommentLabel_->setFrame(CGRectMake(kLabelX, 56, labelWidth, kLabelHeight));
    packCommentLabel_->setHidden(claimable);
    actionButton_->setFrame(CGRectMake(width - 60, 28, 50, 25));
    actionButton_->setHidden(!claimable);
}
