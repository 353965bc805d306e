/*
 * Renders views into a cairo image in memory, which can then be measured, sampled and written as
 * PNG. Each maker lays out what it will draw, picks a size in points and hands a paint function to
 * drawn, which creates the surface, scales it to pixels and lends out a cairo context for that one
 * call. Painting is a recursive walk over the view tree that reads the views' presentation values.
 * Pictures of the screen or of a window also pass through a transform that turns them upright.
 */
#include "runtime/uikit/UIInterfaceOrientation.h"
#include "runtime/uikit/UISnapshot.h"

#include <cairo.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "runtime/uikit/CGContext.h"
#include "runtime/uikit/EAGLView.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UIKeyboard.h"
#include "runtime/uikit/UIScreen.h"
#include "runtime/uikit/UIWindow.h"

namespace {

std::shared_ptr<void> makeSurface(int w, int h) {
    // Each side is at least one pixel, so an empty view still gives an image that has data.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, w), std::max(1, h));
    // The deleter destroys the surface with the last pointer to it, so copies of a snapshot share
    // one image.
    return std::shared_ptr<void>(s, [](void* p) { cairo_surface_destroy(static_cast<cairo_surface_t*>(p)); });
}

// One view and its subtree, in its superview's space.
void drawView(CGContext& ctx, UIView& view, bool placeInSuper) {
    if (view.isHidden()) return;
    const double alpha = view.presentationAlpha();
    // Leaves out the whole subtree, as the hidden check does.
    if (alpha < 0.01) return;
    ctx.saveGState();
    const CGRect b = view.presentationBounds();
    if (placeInSuper) {
        const CGPoint c = view.presentationCenter();
        // The transform has to act about the view's centre, so the origin goes there first and
        // back by half the size afterwards. With centre (100, 50), size 40 x 20 and no transform,
        // the top left corner lands at (80, 40).
        ctx.translateCTM(c.x, c.y);
        ctx.concatCTM(view.presentationTransform());
        ctx.translateCTM(-b.size.width / 2, -b.size.height / 2);
    }
    // This is what makes content scroll: with a bounds origin of (0, 200), a child at y 250 is
    // drawn at 50.
    ctx.translateCTM(-b.origin.x, -b.origin.y);
    const bool group = alpha < 1;
    // The subtree is composed at full strength and faded once as a whole; fading view by view
    // would let covered views show through.
    if (group) ctx.beginTransparencyLayer();
    const auto& layer = view.layer();
    // The clip holds until restoreGState, so it limits the children as well.
    if (layer.masksToBounds()) ctx.clipToRoundedRect(b, layer.cornerRadius());
    ctx.fillRoundedRect(b, layer.cornerRadius(), view.presentationBackgroundColor());
    if (dynamic_cast<EAGLView*>(&view)) {
        // The engine's picture is not drawn headless: the GL view shows as a dark fill with its size.
        ctx.fillRect(b, UIColor(0.08, 0.09, 0.12, 1));
        TextStyle s;
        s.font = UIFont::systemFontOfSize(12);
        s.color = UIColor::colorWithWhite(0.45, 1);
        s.alignment = NSTextAlignmentCenter;
        s.numberOfLines = 1;
        ctx.drawText("EAGLView", s, b, true);
    }
    view.drawRect(ctx, b);
    // Children cover what drawRect painted, and the border goes over the children.
    auto children = view.subviews();
    for (auto& child : children) drawView(ctx, *child, true);
    if (layer.borderWidth() > 0)
        ctx.strokeRoundedRect(b, layer.cornerRadius(), layer.borderWidth(), layer.borderColor());
    if (group) ctx.endTransparencyLayer(alpha);
    ctx.restoreGState();
}

// From screen coordinates to the picture as the player sees it: screens before version 8 keep portrait
// coordinates while the interface turns.
struct ScreenSpace {
    CGSize size;  // of the picture, in points
    CGAffineTransform toPicture;
};

ScreenSpace screenSpace() {
    const CGRect s = UIScreen::mainScreen()->bounds();
    const auto o = UIApplication::sharedApplication()->statusBarOrientation();
    // Nothing to turn: from version 8 on the bounds already follow the orientation, and before
    // that portrait is upright as it stands.
    if (UIDevice::currentDevice()->systemVersionFloat() >= 8.0f || o == UIInterfaceOrientationPortrait)
        return ScreenSpace{s.size, CGAffineTransformIdentity};
    const bool quarter = UIInterfaceOrientationIsLandscape(o);
    CGSize size = quarter ? CGSize{s.size.height, s.size.width} : s.size;
    // Move the screen's centre to the origin, turn back by the interface's angle, then to the picture's
    // centre.
    CGAffineTransform t = CGAffineTransformMakeTranslation(-s.size.width / 2, -s.size.height / 2);
    // The first argument of each concat applies first. For a screen of 320 x 568 in landscape the
    // picture is 568 x 320, and the screen's centre (160, 284) ends at (284, 160).
    t = CGAffineTransformConcat(t, CGAffineTransformMakeRotation(-UIInterfaceOrientationAngle(o)));
    t = CGAffineTransformConcat(t, CGAffineTransformMakeTranslation(size.width / 2, size.height / 2));
    return ScreenSpace{size, t};
}

void drawStatusBar(CGContext& ctx) {
    auto app = UIApplication::sharedApplication();
    if (app->isStatusBarHidden()) return;
    CGRect f = app->statusBarFrame();
    ctx.fillRect(f, UIColor::blackColor());
    TextStyle s;
    s.font = UIFont::boldSystemFontOfSize(12);
    s.color = UIColor::whiteColor();
    s.alignment = NSTextAlignmentCenter;
    s.numberOfLines = 1;
    // A bar that runs down a side in portrait coordinates is taller than wide and gets the black
    // fill alone.
    if (f.size.width >= f.size.height) ctx.drawText("9:41", s, f, true);
}

void drawKeyboard(CGContext& ctx) {
    auto& keyboard = UIKeyboard::shared();
    if (!keyboard.isVisible()) return;
    // Drawn upright in the interface: the frame in the picture's space is computed by the caller's CTM.
    // Only the keys: an input view and an accessory are views of the input window, drawn with it.
    const CGRect f = keyboard.keysFrame();
    if (CGRectIsEmpty(f)) return;
    ctx.fillRect(f, UIColor(0.82, 0.84, 0.86, 1));
    TextStyle s;
    s.font = UIFont::systemFontOfSize(14);
    s.color = UIColor::colorWithWhite(0.35, 1);
    s.alignment = NSTextAlignmentCenter;
    s.numberOfLines = 1;
    ctx.drawText("键盘", s, f, true);
}

}  // namespace

UISnapshot UISnapshot::ofScreen() {
    auto front = UIWindow::visibleWindowsFrontToBack();
    // Reversed so that painting goes from back to front and nearer windows cover farther ones.
    std::vector<std::shared_ptr<UIWindow>> back(front.rbegin(), front.rend());
    for (const auto& w : back) w->layoutIfNeeded();
    const ScreenSpace space = screenSpace();
    return drawn(space.size, [&](void* cairo) {
        auto* cr = static_cast<cairo_t*>(cairo);
        // Starts from opaque black, so parts of the screen that no window covers are black; in
        // ofWindow they stay transparent.
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        CGContext ctx(cr);
        ctx.concatCTM(space.toPicture);
        bool statusDrawn = false;
        for (const auto& w : back) {
            // Puts the status bar just beneath the first window at or above its level. If there is
            // no such window, it is drawn after the loop, over all of them.
            if (!statusDrawn && w->windowLevel() >= UIWindowLevelStatusBar) {
                drawStatusBar(ctx);
                statusDrawn = true;
            }
            drawView(ctx, *w, true);
        }
        if (!statusDrawn) drawStatusBar(ctx);
        // Last, so the keys cover the windows and the status bar.
        drawKeyboard(ctx);
    });
}

UISnapshot UISnapshot::ofWindow(const std::shared_ptr<UIWindow>& window) {
    // Gives a snapshot without a surface, whose pixel sizes are 0 and whose colours are clear.
    if (!window) return {};
    window->layoutIfNeeded();
    const ScreenSpace space = screenSpace();
    return drawn(space.size, [&](void* cairo) {
        CGContext ctx(static_cast<cairo_t*>(cairo));
        ctx.concatCTM(space.toPicture);
        drawView(ctx, *window, true);
    });
}

UISnapshot UISnapshot::ofView(const std::shared_ptr<UIView>& view) {
    if (!view) return {};
    view->layoutIfNeeded();
    return drawn(view->bounds().size, [&](void* cairo) {
        CGContext ctx(static_cast<cairo_t*>(cairo));
        // Upright and whole, whatever its own alpha or place.
        const bool hidden = view->isHidden();
        // drawView skips a hidden view, so it is shown while painting and put back afterwards.
        // Passing false leaves out its centre and transform, so its bounds fill the picture from
        // the corner.
        view->setHidden(false);
        drawView(ctx, *view, false);
        view->setHidden(hidden);
    });
}

UISnapshot UISnapshot::drawn(const CGSize& size, const std::function<void(void* cairo)>& paint) {
    UISnapshot shot;
    const double scale = UIScreen::mainScreen()->scale();
    // At scale 2, 320 x 568 points become 640 x 1136 pixels. The cairo_scale below lets the paint
    // function keep working in points.
    shot.surface_ = makeSurface(static_cast<int>(std::lround(size.width * scale)),
                                static_cast<int>(std::lround(size.height * scale)));
    shot.scale_ = scale;
    cairo_t* cr = cairo_create(static_cast<cairo_surface_t*>(shot.surface_.get()));
    cairo_scale(cr, scale, scale);
    paint(cr);
    // Ends the drawing context alone; the surface lives on in the snapshot.
    cairo_destroy(cr);
    return shot;
}

int UISnapshot::pixelWidth() const {
    return surface_ ? cairo_image_surface_get_width(static_cast<cairo_surface_t*>(surface_.get())) : 0;
}

int UISnapshot::pixelHeight() const {
    return surface_ ? cairo_image_surface_get_height(static_cast<cairo_surface_t*>(surface_.get())) : 0;
}

UIColor UISnapshot::colorAt(const CGPoint& point) const {
    if (!surface_) return UIColor::clearColor();
    auto* s = static_cast<cairo_surface_t*>(surface_.get());
    // Drawing that cairo still holds back must reach the memory before it is read directly.
    cairo_surface_flush(s);
    // At scale 2, x 10.3 gives 20.6 and so pixel 20. Floor turns -0.2 into -1, which the range
    // check rejects, where a plain cast would give 0.
    const int x = static_cast<int>(std::floor(point.x * scale_)),
              y = static_cast<int>(std::floor(point.y * scale_));
    if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return UIColor::clearColor();
    // The stride is in bytes and may exceed the width's four bytes per pixel, so rows are found by
    // it.
    const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    const uint32_t px = reinterpret_cast<const uint32_t*>(row)[x];
    const double a = ((px >> 24) & 0xFF) / 255.0;
    // Also keeps zero out of the divisions below. With alpha 128 and red 64 the red returned is 64
    // / 128 = 0.5.
    if (a <= 0) return UIColor::clearColor();
    // Premultiplied in the surface.
    return UIColor(((px >> 16) & 0xFF) / 255.0 / a, ((px >> 8) & 0xFF) / 255.0 / a, (px & 0xFF) / 255.0 / a,
                   a);
}

bool UISnapshot::writePNG(const std::string& path, std::string* error) const {
    if (!surface_) {
        // The error text is optional: a null pointer still gets the false result.
        if (error) *error = "nothing to write";
        return false;
    }
    cairo_status_t status =
        cairo_surface_write_to_png(static_cast<cairo_surface_t*>(surface_.get()), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        if (error) *error = std::string("cannot write ") + path + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}
