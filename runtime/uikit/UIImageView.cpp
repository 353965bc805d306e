/*
 * Picks the image to show and draws it placed by the content mode. Drawing and the debug text both
 * go through currentImage, while sizing looks at the normal image alone.
 */
#include "runtime/uikit/UIImageView.h"

#include <algorithm>

#include "runtime/uikit/CGContext.h"

UIImageView::UIImageView() {
    setUserInteractionEnabled(false);
}

UIImageView::UIImageView(const CGRect& frame) : UIView(frame) {
    setUserInteractionEnabled(false);
}

UIImageView::UIImageView(std::shared_ptr<UIImage> image) : image_(std::move(image)) {
    setUserInteractionEnabled(false);
    // Without an image the frame is left alone.
    if (image_) setFrame(CGRect{CGPoint{}, image_->size()});
}

std::shared_ptr<UIImage> UIImageView::currentImage() const {
    // Highlighted without a highlighted image falls back to the normal one.
    return highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
}

CGSize UIImageView::sizeThatFits(const CGSize&) const {
    return image_ ? image_->size() : CGSize{};
}

void UIImageView::drawRect(CGContext& context, const CGRect&) {
    auto image = currentImage();
    if (!image) return;
    CGRect b = bounds();
    CGSize s = image->size();
    CGRect target = b;
    // An image with an empty side would divide by zero below, so it keeps the full bounds as
    // target.
    if (contentMode_ != UIViewContentModeScaleToFill && s.width > 0 && s.height > 0) {
        // Stays 1 for the centre mode. For a 50 by 25 image in 100 by 100 bounds, fit takes min(2,
        // 4) and draws 100 by 50; fill takes max and draws 200 by 100, past both sides.
        double k = 1;
        if (contentMode_ == UIViewContentModeScaleAspectFit)
            k = std::min(b.size.width / s.width, b.size.height / s.height);
        if (contentMode_ == UIViewContentModeScaleAspectFill)
            k = std::max(b.size.width / s.width, b.size.height / s.height);
        CGSize d{s.width * k, s.height * k};
        target =
            CGRectMake(CGRectGetMidX(b) - d.width / 2, CGRectGetMidY(b) - d.height / 2, d.width, d.height);
    }
    context.drawImage(*image, target);
}

std::string UIImageView::debugState() const {
    auto image = currentImage();
    return image ? "image=" + image->name() : "";
}
