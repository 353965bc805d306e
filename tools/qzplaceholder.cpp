// qzplaceholder: draws labelled placeholder images for the image bundles, at the sizes the layouts need.
//   qzplaceholder [--2x | --both] [--color RRGGBB] OUT.png WIDTH HEIGHT [LABEL]
// WIDTH and HEIGHT are points. --2x writes OUT@2x.png at twice the pixels; --both writes both files. The label
// (the file's name and size by default) is drawn on the project's font, so the files come out the same on
// every machine.
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/uikit/CGContext.h"
#include "runtime/uikit/TextLayout.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: qzplaceholder [--2x | --both] [--color RRGGBB] OUT.png WIDTH HEIGHT [LABEL]\n");
    return 2;
}

// The whole text must be a number: "12pt" stops at 'p' and is refused, as is empty text. Fractions
// such as 22.5 pass, and NaN fails the range test.
bool parseSide(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && out >= 1 && out <= 4096;
}

// The digits are checked first, so strtoul cannot fail. "FF8000" gives red 255/255, green 128/255
// and blue 0; "#FF8000" has seven characters and is refused.
bool parseColour(const std::string& text, UIColor& out) {
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    unsigned long v = std::strtoul(text.c_str(), nullptr, 16);
    out = UIColor(((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0, 1);
    return true;
}

bool draw(const std::string& path, double width, double height, double scale, const UIColor& colour,
          const std::string& label) {
    // Whole pixels only, fractions cut off: a width of 10.5 gives 10 pixels at scale 1 and 21 at
    // scale 2.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width * scale),
                                                          static_cast<int>(height * scale));
    cairo_t* cr = cairo_create(surface);
    // From here on everything is measured in points, so both scales share the same drawing code.
    cairo_scale(cr, scale, scale);
    CGContext ctx(cr);
    const CGRect all = CGRectMake(0, 0, width, height);
    ctx.fillRect(all, colour);
    // The border is an eighth of the shorter side, at most 2 points: 1 for a side of 8, 2 from 16
    // up.
    ctx.strokeRoundedRect(all, 0, std::min(2.0, std::min(width, height) / 8), UIColor::colorWithWhite(0.2, 0.8));
    // A cross, so that stretching and cropping show.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, width, height);
    cairo_move_to(cr, width, 0);
    cairo_line_to(cr, 0, height);
    cairo_stroke(cr);
    TextStyle style;
    // A third of the height, held between 6 and 14: height 30 gives 10, height 12 gives 6, height
    // 60 gives 14.
    style.font = UIFont::systemFontOfSize(std::max(6.0, std::min(14.0, height / 3)));
    style.color = UIColor::colorWithWhite(0.05, 1);
    style.alignment = NSTextAlignmentCenter;
    // Lets a long file name without spaces break across lines.
    style.lineBreakMode = NSLineBreakByCharWrapping;
    ctx.drawText(label, style, CGRectInset(all, 2, 1), true);
    cairo_destroy(cr);
    // Cairo reports a surface it could not create through its status, not a null pointer, and
    // writing it returns that status, so this check covers creation too.
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "qzplaceholder: cannot write %s: %s\n", path.c_str(), cairo_status_to_string(status));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    bool one = true, two = false;
    UIColor colour(0.62, 0.72, 0.84, 1);
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--2x") {
            // The last of --2x and --both wins.
            one = false, two = true;
        } else if (arg == "--both") {
            one = two = true;
        } else if (arg == "--color" && i + 1 < argc) {
            // A --color with no value after it falls through to the next branch and ends in usage.
            if (!parseColour(argv[++i], colour)) return usage();
        } else if (!arg.empty() && arg[0] == '-' && arg.size() > 1) {
            return usage();
        } else {
            // Options may stand between these. An empty argument or a lone "-" lands here too, so
            // either can be the label.
            rest.push_back(arg);
        }
    }
    double width = 0, height = 0;
    if (rest.size() < 3 || rest.size() > 4 || !parseSide(rest[1].c_str(), width) || !parseSide(rest[2].c_str(), height))
        return usage();
    namespace fs = std::filesystem;
    fs::path out(rest[0]);
    if (out.extension() != ".png") return usage();
    const std::string stem = out.stem().string();
    char size[64];
    // The size is in points, so both files carry the same label: "icons/back.png 44 30" gives
    // "back 44x30".
    std::snprintf(size, sizeof size, " %gx%g", width, height);
    const std::string label = rest.size() == 4 ? rest[3] : stem + size;
    bool ok = true;
    if (one) ok = draw(out.string(), width, height, 1, colour, label) && ok;
    // draw stands before "&& ok", so this file is attempted even if the first failed, and either
    // failure makes the exit status 1.
    if (two) ok = draw((out.parent_path() / (stem + "@2x.png")).string(), width, height, 2, colour, label) && ok;
    return ok ? 0 : 1;
}
