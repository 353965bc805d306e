#pragma once

#include <memory>
#include <string>

#include "runtime/uikit/CGGeometry.h"
#include "runtime/uikit/CGImage.h"
#include "runtime/uikit/UIGeometry.h"

enum UIImageOrientation {
    UIImageOrientationUp = 0,
    UIImageOrientationDown = 1,   // turned 180 degrees
    UIImageOrientationLeft = 2,   // turned 90 degrees counter-clockwise
    UIImageOrientationRight = 3,  // turned 90 degrees clockwise
};

// An image record: where its pixels are, its size in points, scale, orientation and stretch caps. Images are
// immutable; the cap and resize operations give new records over the same pixels.
class UIImage {
  public:
    // From the main bundle. `name` may carry a folder ("Qqq_Image.bundle/qqq_bg") and an extension; without
    // one ".png" is meant. On a screen of scale 2 the "@2x" file is preferred, and either file serves when
    // the other is missing. Null when neither exists or it is no image.
    static std::shared_ptr<UIImage> imageNamed(const std::string& name);
    // A file; a name ending in "@2x" before the extension gives scale 2.
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path);
    // PNG or JPEG bytes.
    static std::shared_ptr<UIImage> imageWithData(std::string bytes, double scale = 1.0);
    static std::shared_ptr<UIImage> imageWithCGImage(const std::shared_ptr<CGImage>& image, double scale,
                                                     UIImageOrientation orientation);

    // In points, as it shows: the pixel size divided by the scale, sides swapped when turned a quarter.
    CGSize size() const;
    double scale() const { return scale_; }
    UIImageOrientation imageOrientation() const { return orientation_; }
    const std::shared_ptr<CGImage>& CGImageRef() const { return image_; }

    // Stretching: the middle between the caps stretches, the caps keep their size.
    std::shared_ptr<UIImage> stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const;
    std::shared_ptr<UIImage> resizableImageWithCapInsets(const UIEdgeInsets& insets) const;
    UIEdgeInsets capInsets() const { return capInsets_; }
    int leftCapWidth() const { return static_cast<int>(capInsets_.left); }
    int topCapHeight() const { return static_cast<int>(capInsets_.top); }
    bool isResizable() const { return resizable_; }
    // The same pixels drawn at another size (what drawing into an image context of that size gives).
    std::shared_ptr<UIImage> imageScaledToSize(const CGSize& size, double scale = 1.0) const;

    // What dumps show: the bundle name or file name it was made from, "data" for bytes.
    const std::string& name() const { return name_; }

  private:
    std::shared_ptr<CGImage> image_;
    CGSize pointSize_;  // before orientation
    double scale_ = 1;
    UIImageOrientation orientation_ = UIImageOrientationUp;
    UIEdgeInsets capInsets_;
    bool resizable_ = false;
    std::string name_;
};
