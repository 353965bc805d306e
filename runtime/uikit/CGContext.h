#pragma once

#include <string>

#include "runtime/uikit/CGAffineTransform.h"
#include "runtime/uikit/CGGeometry.h"
#include "runtime/uikit/TextLayout.h"
#include "runtime/uikit/UIColor.h"

class UIImage;

// What views draw with in drawRect: fills, rounded clips and borders, images with their caps and texts, in
// the view's coordinates (points). Backed by cairo; snapshots make one per picture.
class CGContext {
  public:
    explicit CGContext(void* cairo) : cr_(cairo) {}
    void* cairo() const { return cr_; }

    void saveGState();
    void restoreGState();
    void concatCTM(const CGAffineTransform& transform);
    void translateCTM(double dx, double dy);
    void clipToRect(const CGRect& rect);
    void clipToRoundedRect(const CGRect& rect, double radius);

    void fillRect(const CGRect& rect, const UIColor& color);
    void fillRoundedRect(const CGRect& rect, double radius, const UIColor& color);
    // A border of `width` inside the rectangle.
    void strokeRoundedRect(const CGRect& rect, double radius, double width, const UIColor& color);
    // Stretched into `rect` by the image's caps (the caps keep their size), turned by its orientation.
    void drawImage(const UIImage& image, const CGRect& rect);
    void drawText(const std::string& text, const TextStyle& style, const CGRect& rect, bool centreVertically);

    // Whether every pixel of the image is opaque (decoded as for drawing; false when it cannot be read).
    // Bars decide their default translucency by it.
    static bool imageIsOpaque(const UIImage& image);

    // Everything drawn between begin and end shows with `alpha` (a group, as a view's alpha applies).
    void beginTransparencyLayer();
    void endTransparencyLayer(double alpha);

  private:
    void* cr_;
};
