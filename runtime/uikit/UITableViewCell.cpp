/*
 * A row's view is built from up to three layers: the selection fill at the back, the content view
 * with the optional image and label, and the accessory in front. The parts are created early but
 * join the view tree through attachParts, which can run repeatedly and does nothing until a
 * shared_ptr owns the cell. Label and image are made on first access, and layoutSubviews places
 * whatever exists by then. setSelected changes only the fill, so it needs no layout.
 */
#include "runtime/uikit/UITableViewCell.h"

#include <cmath>

#include "runtime/uikit/CGContext.h"

namespace {
constexpr double kMargin = 15;
// Width taken from the content view at the right. The accessory is 20 wide and starts at its left
// edge, which leaves 13 free beside it.
constexpr double kDisclosureRoom = 33;
const UIColor kSeparator(0.78, 0.78, 0.8, 1);
const UIColor kChevron(0.78, 0.78, 0.8, 1);

// The accessory, drawn over the content and the selection as on the device: a chevron or a check mark.
class AccessoryView : public UIView {
  public:
    explicit AccessoryView(UITableViewCellAccessoryType type) : UIView(CGRectMake(0, 0, 20, 20)), type_(type) {
        setUserInteractionEnabled(false);
    }
    const char* className() const override { return "UITableViewCellAccessory"; }
    void drawRect(CGContext& context, const CGRect&) override {
        const CGRect b = bounds();
        const double cx = b.size.width / 2, cy = b.size.height / 2;
        const UIColor color = type_ == UITableViewCellAccessoryCheckmark ? UIColor(0.02, 0.5, 0.96, 1) : kChevron;
        // Two strokes turned about their meeting point.
        auto stroke = [&](double x, double y, double angle, double length) {
            // Without the save and restore the second stroke would start from the first one's
            // moved and turned axes.
            context.saveGState();
            context.translateCTM(x, y);
            context.concatCTM(CGAffineTransformMakeRotation(angle));
            // Running from -1 to 1 across centres the two-point thickness on the line.
            context.fillRect(CGRectMake(0, -1, length, 2), color);
            context.restoreGState();
        };
        if (type_ == UITableViewCellAccessoryCheckmark) {
            // With y pointing down, both arms rise from the low corner, (8, 14) in a 20 by 20
            // view: the short one to the upper left, the long one to the upper right.
            stroke(cx - 2, cy + 4, -M_PI * 3 / 4, 5);
            stroke(cx - 2, cy + 4, -M_PI / 4, 11);
        } else {
            // Both strokes run back to the left from the tip at (13, 10), one upwards and one
            // downwards, which makes the chevron point right.
            stroke(cx + 3, cy, -M_PI * 3 / 4, 8);
            stroke(cx + 3, cy, M_PI * 3 / 4, 8);
        }
    }

  private:
    UITableViewCellAccessoryType type_;
};
}  // namespace

UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, 44)), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
    setBackgroundColor(UIColor::whiteColor());
    // Only created here: during construction no shared_ptr owns the cell yet, so attachParts adds
    // the parts later.
    contentView_ = std::make_shared<UIView>(bounds());
    selectionView_ = std::make_shared<UIView>(bounds());
    selectionView_->setHidden(true);
    selectionView_->setUserInteractionEnabled(false);
}

void UITableViewCell::attachParts() {
    if (weak_from_this().expired()) return;
    if (contentView_->superview().get() != this) addSubview(contentView_);
    // The content view must already be attached, since the fill is placed relative to it; below
    // it, the fill leaves text and image readable.
    if (selectionView_->superview().get() != this) insertSubviewBelowSubview(selectionView_, contentView_);
    if (accessoryView_ && accessoryView_->superview().get() != this) addSubview(accessoryView_);
}

const std::shared_ptr<UIView>& UITableViewCell::contentView() {
    // Gives the parts another chance to join the cell when its content is first used, before any
    // layout.
    attachParts();
    return contentView_;
}

const std::shared_ptr<UILabel>& UITableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = std::make_shared<UILabel>();
        textLabel_->setFont(UIFont::systemFontOfSize(18));
        textLabel_->setName("textLabel");
        contentView()->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

const std::shared_ptr<UIImageView>& UITableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<UIImageView>();
        imageView_->setName("imageView");
        // Index 0 keeps the image behind the label, whichever of the two was asked for first.
        contentView()->insertSubviewAtIndex(imageView_, 0);
        setNeedsLayout();
    }
    return imageView_;
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type) {
    if (type == accessoryType_) return;
    accessoryType_ = type;
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = type == UITableViewCellAccessoryNone ? nullptr : std::make_shared<AccessoryView>(type);
    // Adds the new accessory at once if the cell is owned; otherwise a later attachParts does.
    attachParts();
    setNeedsLayout();
}

double UITableViewCell::accessoryWidth() const {
    return accessoryType_ == UITableViewCellAccessoryNone ? 0 : kDisclosureRoom;
}

void UITableViewCell::setSelected(bool selected, bool animated) {
    if (selected == selected_) return;
    // Recorded before the style check, so a cell with style None still knows that it is selected
    // although it shows no fill.
    selected_ = selected;
    if (selectionStyle_ == UITableViewCellSelectionStyleNone) return;
    const bool blue = selectionStyle_ == UITableViewCellSelectionStyleBlue;
    selectionView_->setBackgroundColor(blue ? UIColor(0.02, 0.5, 0.96, 1) : UIColor(0.85, 0.85, 0.85, 1));
    selectionView_->removeAllAnimations();
    if (selected) {
        // An earlier fade may have left the alpha at 0.
        selectionView_->setAlpha(1);
        selectionView_->setHidden(false);
        return;
    }
    if (!animated) {
        selectionView_->setHidden(true);
        return;
    }
    // The fill fades out; a new selection meanwhile ends the fade (its completion then sees false).
    std::weak_ptr<UIView> weak = selectionView_;
    // The completion holds the fill weakly, so a pending fade does not keep it alive after the
    // cell is gone.
    UIView::animateWithDuration(0.25, [&] { selectionView_->setAlpha(0); }, [weak](bool finished) {
        if (auto v = weak.lock(); v && finished) v->setHidden(true);
    });
}

void UITableViewCell::layoutSubviews() {
    UIView::layoutSubviews();
    attachParts();
    const CGRect b = bounds();
    // A cell 320 wide with an accessory has a content view 287 wide; without one it gets the full
    // 320.
    contentView_->setFrame(CGRectMake(0, 0, std::max(0.0, b.size.width - accessoryWidth()), b.size.height));
    selectionView_->setFrame(b);
    if (accessoryView_) accessoryView_->setFrame(CGRectMake(b.size.width - kDisclosureRoom, (b.size.height - 20) / 2, 20, 20));
    const double w = contentView_->bounds().size.width, h = b.size.height;
    // In a content view 287 wide the label starts at 15 and is 257 wide. An image 30 wide moves it
    // to 15 + 30 + 15 = 60 and leaves 212. An image view without an image takes no room.
    double x = kMargin;
    if (imageView_) {
        auto image = imageView_->image();
        const CGSize s = image ? image->size() : CGSize{};
        imageView_->setFrame(CGRectMake(kMargin, (h - s.height) / 2, s.width, s.height));
        if (image) x += s.width + kMargin;
    }
    if (textLabel_) textLabel_->setFrame(CGRectMake(x, 0, std::max(0.0, w - x - kMargin), h));
}

void UITableViewCell::drawRect(CGContext& context, const CGRect& rect) {
    // The line belongs to the cell's own drawing, beneath its subviews, so the selection fill
    // covers it while the row is highlighted.
    const CGRect b = bounds();
    // The separator under the row.
    context.fillRect(CGRectMake(kMargin, b.size.height - 0.5, std::max(0.0, b.size.width - kMargin), 0.5), kSeparator);
}

std::string UITableViewCell::debugState() const {
    std::string s = "reuse=\"" + reuseIdentifier_ + "\"";
    if (selected_) s += " selected";
    if (accessoryType_ == UITableViewCellAccessoryDisclosureIndicator) s += " disclosure";
    if (accessoryType_ == UITableViewCellAccessoryCheckmark) s += " checkmark";
    return s;
}
