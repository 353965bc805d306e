/*
 * Declares a view that holds a normal and a highlighted image, a highlight flag and a content
 * mode. The setters only store their value; the drawing code reads them together the next time the
 * view is drawn.
 */
#pragma once

#include <memory>

#include "runtime/uikit/UIImage.h"
#include "runtime/uikit/UIView.h"

// Fit and fill keep the image's proportions, centre keeps its size, and only scale-to-fill may
// distort it.
enum UIViewContentMode {
    UIViewContentModeScaleToFill = 0,
    UIViewContentModeScaleAspectFit = 1,
    UIViewContentModeScaleAspectFill = 2,
    UIViewContentModeCenter = 4,
};

// Shows an image in its bounds (stretched by the image's caps). Made with an image, it takes the image's
// size. Takes no touches unless told to.
class UIImageView : public UIView {
  public:
    UIImageView();
    explicit UIImageView(const CGRect& frame);
    explicit UIImageView(std::shared_ptr<UIImage> image);
    const char* className() const override { return "UIImageView"; }

    // A reference to the member, so it shows the new image after setImage; copy the pointer to
    // keep the old one.
    const std::shared_ptr<UIImage>& image() const { return image_; }
    // Does not resize the view, unlike construction with an image.
    void setImage(std::shared_ptr<UIImage> image) { image_ = std::move(image); }
    const std::shared_ptr<UIImage>& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<UIImage> image) { highlightedImage_ = std::move(image); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    UIViewContentMode contentMode() const { return contentMode_; }
    void setContentMode(UIViewContentMode mode) { contentMode_ = mode; }
    // What shows now.
    std::shared_ptr<UIImage> currentImage() const;

    // The offered size is ignored: the answer is the normal image's size, or zero without one.
    CGSize sizeThatFits(const CGSize& size) const override;
    void drawRect(CGContext& context, const CGRect& rect) override;
    std::string debugState() const override;

  private:
    std::shared_ptr<UIImage> image_;
    std::shared_ptr<UIImage> highlightedImage_;
    bool highlighted_ = false;
    UIViewContentMode contentMode_ = UIViewContentModeScaleToFill;
};
