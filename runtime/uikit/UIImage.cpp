/*
 * Finds or decodes pixels and wraps them in image records. The loading paths meet in
 * imageWithCGImage, which turns pixels into points, and then set the name to suit their source.
 * The cap and resize methods copy the record and change only the copy, so the original stays as it
 * was and both share one CGImage.
 */
#include "runtime/uikit/UIImage.h"

#include <filesystem>
#include <vector>

#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/uikit/UIScreen.h"

namespace {

namespace fs = std::filesystem;

bool isTwoX(const fs::path& path) {
    const std::string stem = path.stem().string();
    return stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0;
}

std::shared_ptr<UIImage> fromFile(const fs::path& path, const std::string& name) {
    auto cg = CGImage::fromFile(path.string());
    if (!cg) return nullptr;
    auto image = UIImage::imageWithCGImage(cg, isTwoX(path) ? 2.0 : 1.0, UIImageOrientationUp);
    return image;
}

}  // namespace

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name) {
    if (name.empty()) return nullptr;
    // Names stay inside the bundle.
    fs::path rel(name);
    if (rel.is_absolute()) return nullptr;
    for (const auto& part : rel) {
        // Refuses "a/../b" too, though it would lead back inside.
        if (part == "..") return nullptr;
    }
    fs::path base = fs::path(NSMainBundlePath()) / rel;
    std::string ext = base.extension().string();
    // An unknown extension counts as part of the name: "icon.v2" is looked up as "icon.v2.png".
    if (ext != ".png" && ext != ".jpg" && ext != ".jpeg") {
        ext = ".png";
    } else {
        base.replace_extension();
    }
    fs::path one = base.string() + ext, two = base.string() + "@2x" + ext;
    const bool preferTwo = UIScreen::mainScreen()->scale() >= 2;
    const std::vector<fs::path> candidates =
        preferTwo ? std::vector<fs::path>{two, one} : std::vector<fs::path>{one, two};
    for (const auto& candidate : candidates) {
        std::error_code ec;
        // With an error code the check does not throw on a file system error; the candidate is
        // just passed over. One that exists but does not decode also gives way to the next.
        if (!fs::is_regular_file(candidate, ec)) continue;
        if (auto image = fromFile(candidate, name)) {
            // The name as asked for, folder included, replaces the file name, so it reads the same
            // whichever scale was found.
            image->name_ = name;
            return image;
        }
    }
    return nullptr;
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path) {
    auto image = fromFile(path, path);
    if (image) image->name_ = fs::path(path).filename().string();
    return image;
}

std::shared_ptr<UIImage> UIImage::imageWithData(std::string bytes, double scale) {
    auto cg = CGImage::fromBytes(std::move(bytes));
    if (!cg) return nullptr;
    auto image = imageWithCGImage(cg, scale, UIImageOrientationUp);
    image->name_ = "data";
    return image;
}

std::shared_ptr<UIImage> UIImage::imageWithCGImage(const std::shared_ptr<CGImage>& cg, double scale,
                                                   UIImageOrientation orientation) {
    if (!cg) return nullptr;
    auto image = std::make_shared<UIImage>();
    image->image_ = cg;
    // A scale of zero or less becomes 1, which keeps the division below valid. 200 by 100 pixels
    // at scale 2 give 100 by 50 points.
    image->scale_ = scale > 0 ? scale : 1.0;
    image->pointSize_ = CGSize{cg->width() / image->scale_, cg->height() / image->scale_};
    image->orientation_ = orientation;
    image->name_ = cg->path().empty() ? "data" : fs::path(cg->path()).filename().string();
    return image;
}

CGSize UIImage::size() const {
    if (orientation_ == UIImageOrientationLeft || orientation_ == UIImageOrientationRight)
        return CGSize{pointSize_.height, pointSize_.width};
    return pointSize_;
}

std::shared_ptr<UIImage> UIImage::stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const {
    // The device's rule: the middle is one point wide and high; a zero cap leaves that axis unstretched
    // only in name — the whole image then stretches along it.
    CGSize s = size();
    UIEdgeInsets insets;
    if (leftCapWidth > 0) {
        insets.left = leftCapWidth;
        // Leaves one point to stretch: width 21 with a cap of 10 gives a right inset of 10. A cap
        // as wide as the image would give -1, so it stops at 0.
        insets.right = std::max(0.0, s.width - leftCapWidth - 1);
    }
    if (topCapHeight > 0) {
        insets.top = topCapHeight;
        insets.bottom = std::max(0.0, s.height - topCapHeight - 1);
    }
    return resizableImageWithCapInsets(insets);
}

std::shared_ptr<UIImage> UIImage::resizableImageWithCapInsets(const UIEdgeInsets& insets) const {
    auto copy = std::make_shared<UIImage>(*this);
    copy->capInsets_ = insets;
    copy->resizable_ = true;
    return copy;
}

std::shared_ptr<UIImage> UIImage::imageScaledToSize(const CGSize& size, double scale) const {
    auto copy = std::make_shared<UIImage>(*this);
    copy->scale_ = scale > 0 ? scale : 1.0;
    bool quarter = orientation_ == UIImageOrientationLeft || orientation_ == UIImageOrientationRight;
    // The asked size is as shown, while pointSize_ is before orientation. For a quarter turn 30 by
    // 40 is stored as 40 by 30, and size() swaps it back.
    copy->pointSize_ = quarter ? CGSize{size.height, size.width} : size;
    // The caps were measured against the old size, so the copy drops them.
    copy->capInsets_ = UIEdgeInsets{};
    copy->resizable_ = false;
    return copy;
}
