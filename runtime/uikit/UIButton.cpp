/*
 * Draws a button from per-state maps of titles, colours, images and backgrounds, and works out
 * where the image and title go. The current state selects an entry through one shared fallback
 * search, and the sizes of the chosen image and title feed the rectangle methods. Drawing and
 * layout both use those rectangles, so an image looks the same whether the button paints it or a
 * separate image view shows it. Setters and state changes that can alter the image request a
 * layout, which is where the image view is brought up to date.
 */
#include "runtime/uikit/UIButton.h"

#include <algorithm>

#include "runtime/uikit/CGContext.h"

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type) {
    return std::make_shared<UIButton>(type);
}

// The label serves as a holder of text style for measuring and drawing; the title text itself
// stays in the per-state map.
UIButton::UIButton(UIButtonType type) : type_(type) {
    titleLabel_->setFont(UIFont::systemFontOfSize(type == UIButtonTypeCustom ? 18 : 15));
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    titleLabel_->setLineBreakMode(NSLineBreakByTruncatingMiddle);
}

UIButton::UIButton(const CGRect& frame) : UIButton(UIButtonTypeCustom) {
    setFrame(frame);
}

// Tries the exact combination of state bits first, then highlighted, selected and normal, each of
// the middle two only if its bit is set. With entries for selected and normal alone, highlighted
// plus selected gives the selected one. Disabled has no step of its own, so without an exact entry
// it ends at normal.
template <class V>
V UIButton::lookup(const std::map<unsigned, V>& values, unsigned state, V fallback) {
    if (auto it = values.find(state); it != values.end()) return it->second;
    // Highlighted while selected falls back to highlighted, then to normal.
    if (state & UIControlStateHighlighted) {
        if (auto it = values.find(UIControlStateHighlighted); it != values.end()) return it->second;
    }
    if (state & UIControlStateSelected) {
        if (auto it = values.find(UIControlStateSelected); it != values.end()) return it->second;
    }
    if (auto it = values.find(UIControlStateNormal); it != values.end()) return it->second;
    return fallback;
}

void UIButton::setTitle(const std::string& title, unsigned state) {
    titles_[state] = title;
    setNeedsLayout();
}
void UIButton::setTitleColor(const UIColor& color, unsigned state) {
    titleColors_[state] = color;
}
void UIButton::setImage(std::shared_ptr<UIImage> image, unsigned state) {
    // A null image is stored as an entry too, so it hides the normal image in this state instead
    // of falling back to it.
    images_[state] = std::move(image);
    setNeedsLayout();
}
void UIButton::setBackgroundImage(std::shared_ptr<UIImage> image, unsigned state) {
    backgrounds_[state] = std::move(image);
}

std::string UIButton::titleForState(unsigned state) const {
    return lookup<std::string>(titles_, state, "");
}

UIColor UIButton::titleColorForState(unsigned state) const {
    // The system button's tint blue; custom buttons draw white titles.
    UIColor fallback = type_ == UIButtonTypeCustom ? UIColor::whiteColor() : UIColor(0, 122 / 255.0, 1, 1);
    // A disabled button with no disabled colour shows its normal colour faded. The 0.35 replaces
    // the colour's alpha and does not scale it, so a normal colour of alpha 0.5 also ends at 0.35.
    if (state & UIControlStateDisabled && !titleColors_.count(state) &&
        !titleColors_.count(UIControlStateDisabled))
        return lookup<UIColor>(titleColors_, UIControlStateNormal, fallback).colorWithAlphaComponent(0.35);
    return lookup<UIColor>(titleColors_, state, fallback);
}

std::shared_ptr<UIImage> UIButton::imageForState(unsigned state) const {
    return lookup<std::shared_ptr<UIImage>>(images_, state, nullptr);
}

std::shared_ptr<UIImage> UIButton::backgroundImageForState(unsigned state) const {
    return lookup<std::shared_ptr<UIImage>>(backgrounds_, state, nullptr);
}

CGSize UIButton::titleSize() const {
    std::string title = currentTitle();
    if (title.empty()) return CGSize{};
    // One line per line of the title (as many as the title label allows).
    return TextLayout::measure(title, titleLabel_->textStyle(), 0);
}

CGSize UIButton::imageSize() const {
    auto image = currentImage();
    return image ? image->size() : CGSize{};
}

namespace {
// Places a box vertically in the content, centred unless the alignment says otherwise: 20 high in
// a content of 40 starts 10 down. Fill drops the given height and takes the whole content height.
CGRect placeInContent(const CGRect& content, double x, double width, double height,
                      UIControlContentVerticalAlignment v) {
    double y = content.origin.y + (content.size.height - height) / 2;
    if (v == UIControlContentVerticalAlignmentTop) y = content.origin.y;
    if (v == UIControlContentVerticalAlignmentBottom) y = content.origin.y + content.size.height - height;
    if (v == UIControlContentVerticalAlignmentFill) {
        y = content.origin.y;
        height = content.size.height;
    }
    return CGRectMake(x, y, width, height);
}
}  // namespace

// The image and the title side by side, as one block aligned in the content area; each then moved by its
// insets (a positive left inset moves it right, a positive right inset moves it left).
CGRect UIButton::imageRectForContentRect(const CGRect& content) const {
    // Worked example: in a content 100 wide, an image of 20 and a title of 50 make a block of 70,
    // so centred the image starts at 15 and the title at 35. Alignments other than left and right
    // are treated as centred.
    CGSize image = imageSize(), title = titleSize();
    double width = std::min(content.size.width, image.width);
    double total = std::min(content.size.width, image.width + title.width);
    double x = content.origin.x + (content.size.width - total) / 2;
    if (contentHorizontalAlignment() == UIControlContentHorizontalAlignmentLeft) x = content.origin.x;
    if (contentHorizontalAlignment() == UIControlContentHorizontalAlignmentRight)
        x = CGRectGetMaxX(content) - total;
    CGRect r = placeInContent(content, x, width, std::min(content.size.height, image.height),
                              contentVerticalAlignment());
    // Each inset counts for half and only shifts the rectangle: a left inset of 10 alone moves it
    // 5 to the right, with its size unchanged.
    return CGRectOffset(r, (imageInsets_.left - imageInsets_.right) / 2,
                        (imageInsets_.top - imageInsets_.bottom) / 2);
}

// Repeats the block arithmetic of imageRectForContentRect; the two must stay in step or the title
// would overlap the image or leave a gap.
CGRect UIButton::titleRectForContentRect(const CGRect& content) const {
    CGSize image = imageSize(), title = titleSize();
    double total = std::min(content.size.width, image.width + title.width);
    double x = content.origin.x + (content.size.width - total) / 2;
    if (contentHorizontalAlignment() == UIControlContentHorizontalAlignmentLeft) x = content.origin.x;
    if (contentHorizontalAlignment() == UIControlContentHorizontalAlignmentRight)
        x = CGRectGetMaxX(content) - total;
    x += std::min(content.size.width, image.width);
    // The image takes its width first and the title gets what is left. In a content 100 wide, an
    // image of 80 leaves a title of 50 only 20; the floor of 0 covers an image that fills the
    // content.
    double width = std::max(0.0, std::min(title.width, CGRectGetMaxX(content) - x));
    CGRect r = placeInContent(content, x, width, std::min(content.size.height, title.height),
                              contentVerticalAlignment());
    return CGRectOffset(r, (titleInsets_.left - titleInsets_.right) / 2,
                        (titleInsets_.top - titleInsets_.bottom) / 2);
}

std::shared_ptr<UIImageView> UIButton::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<UIImageView>();
        addSubview(imageView_);
        // Laid out at once, so the caller receives a view that already has its image and place.
        setNeedsLayout();
        layoutIfNeeded();
    }
    return imageView_;
}

// The current image depends on the state.
void UIButton::setEnabled(bool enabled) {
    UIControl::setEnabled(enabled);
    setNeedsLayout();
}
void UIButton::setSelected(bool selected) {
    UIControl::setSelected(selected);
    setNeedsLayout();
}
void UIButton::setHighlighted(bool highlighted) {
    UIControl::setHighlighted(highlighted);
    setNeedsLayout();
}

void UIButton::layoutSubviews() {
    UIControl::layoutSubviews();
    if (!imageView_) return;
    imageView_->setImage(currentImage());
    // Placed by bounds and centre, so that a transform the caller gave it turns it in place.
    const CGRect r = imageRectForContentRect(contentRectForBounds(bounds()));
    // Keeps the bounds origin the caller may have set and changes only the size.
    imageView_->setBounds(CGRect{imageView_->bounds().origin, r.size});
    imageView_->setCenter(CGPoint{CGRectGetMidX(r), CGRectGetMidY(r)});
}

// Ignores the size offered and returns the natural one. Only the content insets add to it, since
// the title and image insets merely shift.
CGSize UIButton::sizeThatFits(const CGSize&) const {
    CGSize image = imageSize(), title = titleSize();
    return CGSize{image.width + title.width + contentInsets_.left + contentInsets_.right,
                  std::max(image.height, title.height) + contentInsets_.top + contentInsets_.bottom};
}

bool UIButton::textFits() const {
    std::string title = currentTitle();
    if (title.empty()) return true;
    CGRect content = contentRectForBounds(bounds());
    // Uses the same width the title rectangle has before its insets; the half point below absorbs
    // rounding in the measured sizes.
    double room = content.size.width - std::min(content.size.width, imageSize().width);
    CGSize title_size = titleSize();
    return title_size.width <= room + 0.5 && title_size.height <= content.size.height + 0.5;
}

// Paints back to front: background, image, title. Once the image view exists the image is left to
// it, or it would appear twice.
void UIButton::drawRect(CGContext& context, const CGRect&) {
    if (auto background = currentBackgroundImage()) context.drawImage(*background, bounds());
    CGRect content = contentRectForBounds(bounds());
    if (auto image = currentImage(); image && !imageView_)
        context.drawImage(*image, imageRectForContentRect(content));
    std::string title = currentTitle();
    if (!title.empty()) {
        // A copy, so the state's colour does not alter the label's own style.
        TextStyle style = titleLabel_->textStyle();
        style.color = currentTitleColor();
        CGRect r = titleRectForContentRect(content);
        // The block was sized to the title; when it is cut short the title truncates in the room left.
        context.drawText(title, style, r, true);
    }
}

std::string UIButton::debugState() const {
    std::string s = UIControl::debugState();
    std::string title = currentTitle();
    if (!title.empty()) s += " title=\"" + title + "\"";
    if (auto image = currentImage()) s += " image=" + image->name();
    if (auto background = currentBackgroundImage()) s += " background=" + background->name();
    return s;
}
