/*
 * Sets text with pango to answer line metrics, size and fit, and draws it through cairo. A call
 * builds a short-lived Layout from the text and style on a font map and context shared by the
 * process, then gives it a width before reading sizes, because wrapping depends on the width.
 * Pango counts in integer units of 1/PANGO_SCALE, so lengths are multiplied on the way in and
 * divided on the way out.
 */
#include "runtime/uikit/TextLayout.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "runtime/foundation/NSLog.h"
#include "runtime/uikit/TextCharacters.h"

#ifndef QZ_FONTCONFIG_FILE
#define QZ_FONTCONFIG_FILE ""
#endif

// pango hands font loading to glib worker threads whose locks (futexes) the thread sanitizer cannot see, and
// fontconfig keeps its caches to the end of the process: both are reported falsely from inside the libraries.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libpangoft2-1.0.so.0\ncalled_from_lib:libfontconfig.so.1\ncalled_from_lib:"
           "libglib-2.0.so.0\n"
           "called_from_lib:libpango-1.0.so.0\ncalled_from_lib:libharfbuzz.so.0\n";
}
#endif
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime finds this function by name, hence the C linkage and the exact spelling.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpangoft2-1.0.so.0\n";
}
#endif

namespace {

// One font map and one context for the process: built once (loading the font is the slow part).
struct Pango {
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;

    Pango() {
        // The environment variable wins over the path compiled in; unset or empty, it gives way to
        // it.
        const char* env = std::getenv("QZ_FONTCONFIG_FILE");
        std::string file = env && *env ? env : QZ_FONTCONFIG_FILE;
        FcConfig* config = FcConfigCreate();
        // The order matters: the fonts are built from what the parse has put into the
        // configuration.
        if (file.empty() ||
            !FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue) ||
            !FcConfigBuildFonts(config)) {
            NSLog("TextLayout: cannot load the font configuration \"%s\"; using the machine's", file.c_str());
            FcConfigDestroy(config);
            // Null tells the step below to leave the map on its default configuration instead of
            // using the destroyed one.
            config = nullptr;
        }
        // The FreeType kind is asked for by name because its map is based on fontconfig, which the
        // PANGO_FC_FONT_MAP cast below needs.
        map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        if (config) {
            pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
            FcConfigDestroy(config);  // the map holds its own reference
        }
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 72.0);  // one point per unit
        context = pango_font_map_create_context(map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
    }
};

Pango& pango() {
    static Pango* instance = new Pango();  // lives to the end: glyph caches outlive every view
    return *instance;
}

PangoFontDescription* describe(const UIFont& font) {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, "WenQuanYi Zen Hei");
    // An absolute size is not scaled by the map's resolution: 17 points become 17 * 1024 = 17408
    // pango units. Sizes below 1 are raised to 1.
    pango_font_description_set_absolute_size(desc, std::max(1.0, font.pointSize()) * PANGO_SCALE);
    pango_font_description_set_weight(desc, font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    return desc;
}

guint16 channel(double v) {
    // Pango colours have 16 bits a channel: 0.5 becomes 32768. Without the clamp a value above 1
    // would wrap round to a small one.
    return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
}

// Owns one PangoLayout with the font, alignment, wrapping and colours of the style applied. Width
// and ellipsis are left to the caller, since measuring and drawing need different ones. It cannot
// be copied, because two owners would release the same layout twice.
struct Layout {
    PangoLayout* layout;
    explicit Layout(const std::string& text, const TextStyle& style)
        : layout(pango_layout_new(pango().context)) {
        PangoFontDescription* desc = describe(style.font);
        pango_layout_set_font_description(layout, desc);
        // The layout keeps its own copy of the description.
        pango_font_description_free(desc);
        pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
        switch (style.alignment) {
            case NSTextAlignmentCenter:
                pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
                break;
            case NSTextAlignmentRight:
                pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
                break;
            default:
                pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
                break;
        }
        // PANGO_WRAP_WORD_CHAR breaks between words and inside a word only when it is wider than
        // the line. The truncating modes wrap this way too.
        pango_layout_set_wrap(layout, style.lineBreakMode == NSLineBreakByCharWrapping
                                          ? PANGO_WRAP_CHAR
                                          : PANGO_WRAP_WORD_CHAR);
        if (!style.colorRanges.empty()) {
            PangoAttrList* attrs = pango_attr_list_new();
            for (const auto& r : style.colorRanges) {
                // Pango wants byte indices while ranges count characters: in "中A" the A is
                // character 1 but byte 3, so the range {1, 1} becomes bytes 3 to 4. A range past
                // the end stops at the text's size.
                guint start = static_cast<guint>(TextCharacters::byteOffset(text, r.range.location));
                guint end =
                    static_cast<guint>(TextCharacters::byteOffset(text, r.range.location + r.range.length));
                PangoAttribute* fg = pango_attr_foreground_new(
                    channel(r.color.red()), channel(r.color.green()), channel(r.color.blue()));
                // Pango keeps opacity apart from colour, so each range needs two attributes over
                // the same bytes.
                PangoAttribute* alpha = pango_attr_foreground_alpha_new(channel(r.color.alpha()));
                fg->start_index = alpha->start_index = start;
                fg->end_index = alpha->end_index = end;
                // The list takes ownership of both attributes, so they are not freed here.
                pango_attr_list_insert(attrs, fg);
                pango_attr_list_insert(attrs, alpha);
            }
            pango_layout_set_attributes(layout, attrs);
            pango_attr_list_unref(attrs);
        }
    }
    ~Layout() { g_object_unref(layout); }
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    void setWidth(double width) {
        // Pango reads -1 as no limit, and every width of 0 or less is turned into it; 100 becomes
        // 102400.
        pango_layout_set_width(layout, width > 0 ? static_cast<int>(width * PANGO_SCALE) : -1);
    }
    CGSize size() const {
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        return CGSize{static_cast<double>(logical.width) / PANGO_SCALE,
                      static_cast<double>(logical.height) / PANGO_SCALE};
    }
    int lines() const { return pango_layout_get_line_count(layout); }
    // Height of the first n lines.
    double heightOfLines(int n) const {
        // A count of 0 means no limit in TextStyle, so it gives the full height, as does a count
        // that reaches the last line.
        if (n <= 0 || n >= lines()) return size().height;
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        double bottom = 0;
        for (int i = 0; i < n; ++i) {
            PangoRectangle r;
            pango_layout_iter_get_line_extents(iter, nullptr, &r);
            bottom = static_cast<double>(r.y + r.height) / PANGO_SCALE;
            if (!pango_layout_iter_next_line(iter)) break;
        }
        pango_layout_iter_free(iter);
        return bottom;
    }
};

// Wrapping and clipping modes get no ellipsis; callers test for PANGO_ELLIPSIZE_NONE to tell them
// from the truncating ones.
PangoEllipsizeMode ellipsis(NSLineBreakMode mode) {
    switch (mode) {
        case NSLineBreakByTruncatingHead:
            return PANGO_ELLIPSIZE_START;
        case NSLineBreakByTruncatingMiddle:
            return PANGO_ELLIPSIZE_MIDDLE;
        case NSLineBreakByTruncatingTail:
            return PANGO_ELLIPSIZE_END;
        default:
            return PANGO_ELLIPSIZE_NONE;
    }
}

}  // namespace

TextLayout::Metrics TextLayout::lineMetrics(const UIFont& font) {
    // Size and weight are all that describe() reads from a font, so they are enough as the key.
    static std::map<std::pair<double, bool>, Metrics> cache;
    auto key = std::make_pair(font.pointSize(), font.isBold());
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    TextStyle style;
    style.font = font;
    // The sample mixes a Chinese and a Latin character, so the line height covers both even when
    // they come from different fonts.
    Layout l("中A", style);
    Metrics m;
    m.lineHeight = l.size().height;
    m.ascender = static_cast<double>(pango_layout_get_baseline(l.layout)) / PANGO_SCALE;
    cache[key] = m;
    return m;
}

CGSize TextLayout::measure(const std::string& text, const TextStyle& style, double maxWidth) {
    if (text.empty()) return CGSize{0, 0};
    Layout l(text, style);
    // A one-line style is measured unwrapped and then capped: a text 130 wide with maxWidth 100
    // answers 100 and the height of its unwrapped line.
    l.setWidth(style.numberOfLines == 1 ? -1 : maxWidth);
    CGSize s = l.size();
    if (maxWidth > 0) s.width = std::min(s.width, maxWidth);
    if (style.numberOfLines > 0) s.height = l.heightOfLines(style.numberOfLines);
    // Rounded up, so that a view given this size is not a fraction too small: 40.2 becomes 41.
    return CGSize{std::ceil(s.width), std::ceil(s.height)};
}

bool TextLayout::fits(const std::string& text, const TextStyle& style, const CGSize& size) {
    if (text.empty()) return true;
    // Tolerance for fractions of a unit: a text 40.4 high still fits in 40, one 40.6 high does
    // not.
    constexpr double kSlack = 0.5;
    Layout l(text, style);
    if (style.numberOfLines == 1) {
        CGSize s = l.size();
        return s.width <= size.width + kSlack && s.height <= size.height + kSlack;
    }
    l.setWidth(size.width);
    // Once wrapped to the width, the text is judged by its line count and height alone.
    if (style.numberOfLines > 0 && l.lines() > style.numberOfLines) return false;
    return l.size().height <= size.height + kSlack;
}

void TextLayout::draw(void* cairoContext, const std::string& text, const TextStyle& style, const CGRect& rect,
                      bool centreVertically) {
    if (text.empty() || rect.size.width <= 0 || rect.size.height <= 0) return;
    auto* cr = static_cast<cairo_t*>(cairoContext);
    Layout l(text, style);
    l.setWidth(rect.size.width);
    const PangoEllipsizeMode mode = ellipsis(style.lineBreakMode);
    if (style.numberOfLines == 1) {
        // One line: no wrapping; truncated at the width, or clipped.
        pango_layout_set_width(
            l.layout, mode == PANGO_ELLIPSIZE_NONE ? -1 : static_cast<int>(rect.size.width * PANGO_SCALE));
        pango_layout_set_ellipsize(l.layout, mode);
        pango_layout_set_height(l.layout, -1);
        // Pango aligns within a width, so centred and right-aligned lines get one, and with it an
        // ellipsis at the end when they overflow. A left-aligned line stays unlimited and is cut
        // by the clip below.
        if (mode == PANGO_ELLIPSIZE_NONE && style.alignment != NSTextAlignmentLeft) {
            pango_layout_set_width(l.layout, static_cast<int>(rect.size.width * PANGO_SCALE));
            pango_layout_set_wrap(l.layout, PANGO_WRAP_CHAR);
            pango_layout_set_height(l.layout, -1);
            pango_layout_set_ellipsize(l.layout, PANGO_ELLIPSIZE_END);  // a centred line that overflows
        }
    } else {
        // As many lines as the style allows and the rectangle holds; the last one shown is truncated.
        int fitting = 0;
        // Heights grow with n, so the first count that overflows ends the search. Five lines of 20
        // in a rectangle 50 high give 40, then 60 > 50.5, so two fit.
        for (int n = 1; n <= l.lines(); ++n) {
            if (l.heightOfLines(n) > rect.size.height + 0.5) break;
            fitting = n;
        }
        // One line is shown even when the rectangle is too low for it; the clip then cuts it.
        int shown = std::max(1, fitting);
        if (style.numberOfLines > 0) shown = std::min(shown, style.numberOfLines);
        if (shown < l.lines() && mode != PANGO_ELLIPSIZE_NONE) {
            pango_layout_set_ellipsize(l.layout, mode);
            // A negative height is a number of lines for each paragraph, where a positive one
            // would be a length. Pango heeds it only with a width and an ellipsis mode set.
            pango_layout_set_height(l.layout, -shown);
        }
    }
    CGSize s = l.size();
    double y = rect.origin.y;
    // A text 20 high in a rectangle of 44 moves down by 12; one taller than the rectangle starts
    // at its top, so its beginning stays visible.
    if (centreVertically) y += (rect.size.height - std::min(s.height, rect.size.height)) / 2;
    double x = rect.origin.x;
    if (pango_layout_get_width(l.layout) < 0) {
        if (style.alignment == NSTextAlignmentCenter) x += (rect.size.width - s.width) / 2;
        if (style.alignment == NSTextAlignmentRight) x += rect.size.width - s.width;
    }
    // Save and restore keep the clip and the colour from leaking into the caller's later drawing.
    cairo_save(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(cr);
    // This colours the text outside the colour ranges; inside them the layout's attributes take
    // over.
    cairo_set_source_rgba(cr, style.color.red(), style.color.green(), style.color.blue(),
                          style.color.alpha());
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, l.layout);
    cairo_restore(cr);
}
