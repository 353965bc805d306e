#include "runtime/uikit/CGContext.h"

#include <cairo.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include "runtime/uikit/UIImage.h"

namespace {

cairo_t* C(void* p) {
    return static_cast<cairo_t*>(p);
}

void roundedPath(cairo_t* cr, const CGRect& r, double radius) {
    radius = std::min({radius, r.size.width / 2, r.size.height / 2});
    if (radius <= 0) {
        cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
        return;
    }
    const double x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void source(cairo_t* cr, const UIColor& c) {
    cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), c.alpha());
}

// --- decoding, once per image ---

struct PngReader {
    const std::string* bytes;
    std::size_t at = 0;
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<PngReader*>(closure);
    if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes->data() + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

cairo_surface_t* decodeJpeg(const std::string& bytes) {
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
    };
    cairo_surface_t* surface = nullptr;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        if (surface) cairo_surface_destroy(surface);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(info.output_width),
                                         static_cast<int>(info.output_height));
    unsigned char* base = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::string row(info.output_width * 3, '\0');
    while (info.output_scanline < info.output_height) {
        auto* line = reinterpret_cast<unsigned char*>(row.data());
        jpeg_read_scanlines(&info, &line, 1);
        auto* out = reinterpret_cast<uint32_t*>(base + (info.output_scanline - 1) * stride);
        for (unsigned x = 0; x < info.output_width; ++x)
            out[x] = 0xFF000000u | (uint32_t(line[3 * x]) << 16) | (uint32_t(line[3 * x + 1]) << 8) |
                     line[3 * x + 2];
    }
    cairo_surface_mark_dirty(surface);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return surface;
}

cairo_surface_t* pixels(CGImage& image) {
    if (!image.decoded) {
        const std::string bytes = image.bytes();
        cairo_surface_t* surface = nullptr;
        if (image.format() == CGImage::Format::PNG) {
            PngReader reader{&bytes};
            surface = cairo_image_surface_create_from_png_stream(readPng, &reader);
            if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
                cairo_surface_destroy(surface);
                surface = nullptr;
            }
        } else {
            surface = decodeJpeg(bytes);
        }
        if (!surface) return nullptr;
        image.decoded = std::shared_ptr<void>(
            surface, [](void* s) { cairo_surface_destroy(static_cast<cairo_surface_t*>(s)); });
    }
    return static_cast<cairo_surface_t*>(image.decoded.get());
}

// Part of the pixels (src, in pixels) into part of the target (dst, in points).
void drawPart(cairo_t* cr, cairo_surface_t* surface, double sx, double sy, double sw, double sh,
              const CGRect& dst) {
    if (sw <= 0 || sh <= 0 || dst.size.width <= 0 || dst.size.height <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, dst.origin.x, dst.origin.y, dst.size.width, dst.size.height);
    cairo_clip(cr);
    cairo_translate(cr, dst.origin.x, dst.origin.y);
    cairo_scale(cr, dst.size.width / sw, dst.size.height / sh);
    cairo_set_source_surface(cr, surface, -sx, -sy);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace

void CGContext::saveGState() {
    cairo_save(C(cr_));
}
void CGContext::restoreGState() {
    cairo_restore(C(cr_));
}

void CGContext::concatCTM(const CGAffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(C(cr_), &m);
}

void CGContext::translateCTM(double dx, double dy) {
    cairo_translate(C(cr_), dx, dy);
}

void CGContext::clipToRect(const CGRect& r) {
    cairo_rectangle(C(cr_), r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_clip(C(cr_));
}

void CGContext::clipToRoundedRect(const CGRect& r, double radius) {
    roundedPath(C(cr_), r, radius);
    cairo_clip(C(cr_));
}

void CGContext::fillRect(const CGRect& r, const UIColor& color) {
    fillRoundedRect(r, 0, color);
}

void CGContext::fillRoundedRect(const CGRect& r, double radius, const UIColor& color) {
    if (color.isClear()) return;
    cairo_t* cr = C(cr_);
    cairo_save(cr);
    roundedPath(cr, r, radius);
    source(cr, color);
    cairo_fill(cr);
    cairo_restore(cr);
}

void CGContext::strokeRoundedRect(const CGRect& r, double radius, double width, const UIColor& color) {
    if (width <= 0 || color.isClear()) return;
    cairo_t* cr = C(cr_);
    cairo_save(cr);
    roundedPath(cr, CGRectInset(r, width / 2, width / 2), std::max(0.0, radius - width / 2));
    cairo_set_line_width(cr, width);
    source(cr, color);
    cairo_stroke(cr);
    cairo_restore(cr);
}

bool CGContext::imageIsOpaque(const UIImage& image) {
    const auto& source = image.CGImageRef();
    if (!source) return false;
    cairo_surface_t* surface = pixels(*source);
    if (!surface) return false;
    if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24) return true;
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) return false;
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            if ((row[x] >> 24) != 0xFF) return false;
        }
    }
    return true;
}

void CGContext::drawImage(const UIImage& image, const CGRect& rect) {
    const auto& cg = image.CGImageRef();
    if (!cg || rect.size.width <= 0 || rect.size.height <= 0) return;
    cairo_surface_t* surface = pixels(*cg);
    if (!surface) return;
    cairo_t* cr = C(cr_);
    cairo_save(cr);
    // Turned images draw their pixels in a turned frame.
    CGRect r = rect;
    const auto o = image.imageOrientation();
    UIEdgeInsets caps = image.capInsets();
    if (o != UIImageOrientationUp) {
        cairo_translate(cr, CGRectGetMidX(rect), CGRectGetMidY(rect));
        const double angle = o == UIImageOrientationDown   ? M_PI
                             : o == UIImageOrientationLeft ? -M_PI / 2
                                                           : M_PI / 2;
        cairo_rotate(cr, angle);
        const bool quarter = o != UIImageOrientationDown;
        const double w = quarter ? rect.size.height : rect.size.width,
                     h = quarter ? rect.size.width : rect.size.height;
        r = CGRectMake(-w / 2, -h / 2, w, h);
        if (o == UIImageOrientationDown) caps = UIEdgeInsets{caps.bottom, caps.right, caps.top, caps.left};
    }
    const double pw = cg->width(), ph = cg->height();
    // Pixels per point of the pixel source: the image's point size may differ (resized copies).
    CGSize ps = image.size();
    if (o == UIImageOrientationLeft || o == UIImageOrientationRight) std::swap(ps.width, ps.height);
    const double kx = ps.width > 0 ? pw / ps.width : 1, ky = ps.height > 0 ? ph / ps.height : 1;
    if (!image.isResizable() || (caps == UIEdgeInsets{})) {
        drawPart(cr, surface, 0, 0, pw, ph, r);
    } else {
        // Nine parts: the corners keep their size, the edges stretch along, the middle both ways. Caps
        // wider than the target shrink to share it.
        double l = caps.left, rt = caps.right, t = caps.top, b = caps.bottom;
        const double sxw = std::min(1.0, r.size.width / std::max(1e-9, l + rt));
        const double syh = std::min(1.0, r.size.height / std::max(1e-9, t + b));
        const double dl = l * sxw, dr = rt * sxw, dt = t * syh, db = b * syh;
        const double xs[4] = {0, l * kx, pw - rt * kx, pw}, ys[4] = {0, t * ky, ph - b * ky, ph};
        const double xd[4] = {r.origin.x, r.origin.x + dl, r.origin.x + r.size.width - dr,
                              r.origin.x + r.size.width};
        const double yd[4] = {r.origin.y, r.origin.y + dt, r.origin.y + r.size.height - db,
                              r.origin.y + r.size.height};
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                drawPart(cr, surface, xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j],
                         CGRectMake(xd[i], yd[j], xd[i + 1] - xd[i], yd[j + 1] - yd[j]));
            }
        }
    }
    cairo_restore(cr);
}

void CGContext::drawText(const std::string& text, const TextStyle& style, const CGRect& rect,
                         bool centreVertically) {
    TextLayout::draw(cr_, text, style, rect, centreVertically);
}

void CGContext::beginTransparencyLayer() {
    cairo_push_group(C(cr_));
}

void CGContext::endTransparencyLayer(double alpha) {
    cairo_pop_group_to_source(C(cr_));
    cairo_paint_with_alpha(C(cr_), alpha);
}
