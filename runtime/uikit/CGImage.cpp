/*
 * Recognises PNG and JPEG data by its leading bytes and takes the dimensions from the header
 * without decoding pixels. Both public makers go through fromHeader and note the path or keep the
 * bytes only once it succeeds. bytes() then picks its source by whether a path is set.
 */
#include "runtime/uikit/CGImage.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace {

// Big-endian; the caller must ensure that four bytes exist. Casting to uint8 first stops bytes of
// 0x80 and above from being sign-extended.
std::uint32_t be32(const std::string& s, std::size_t at) {
    return (std::uint32_t(std::uint8_t(s[at])) << 24) | (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint32_t(std::uint8_t(s[at + 3]));
}
unsigned be16(const std::string& s, std::size_t at) {
    return (unsigned(std::uint8_t(s[at])) << 8) | unsigned(std::uint8_t(s[at + 1]));
}

constexpr int kMaxSide = 16384;

// Width and height from the start-of-frame segment; false when there is none.
bool jpegSize(const std::string& s, int& w, int& h) {
    // Skips the two-byte start marker that fromHeader has already checked.
    std::size_t i = 2;
    while (i + 9 < s.size()) {
        if (std::uint8_t(s[i]) != 0xFF) return false;
        unsigned marker = std::uint8_t(s[i + 1]);
        // A repeated 0xFF is padding before a marker, so move on by one byte only.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        unsigned length = be16(s, i + 2);
        // 0xC0 to 0xCF start a frame, except the three codes that JPEG uses for other segments.
        bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            // Marker, length and precision take five bytes; height then comes before width.
            h = static_cast<int>(be16(s, i + 5));
            w = static_cast<int>(be16(s, i + 7));
            return true;
        }
        if (length < 2) return false;
        // The length counts its own two bytes but not the marker: 16 at position 2 leads to 20.
        i += 2 + length;
    }
    return false;
}

}  // namespace

std::shared_ptr<CGImage> CGImage::fromHeader(const std::string& head) {
    auto image = std::make_shared<CGImage>();
    static const std::string kPng("\x89PNG\r\n\x1a\n", 8);
    if (head.size() >= 24 && head.compare(0, 8, kPng) == 0 && head.compare(12, 4, "IHDR") == 0) {
        image->format_ = Format::PNG;
        image->width_ = static_cast<int>(be32(head, 16));
        image->height_ = static_cast<int>(be32(head, 20));
    } else if (head.size() >= 4 && std::uint8_t(head[0]) == 0xFF && std::uint8_t(head[1]) == 0xD8) {
        image->format_ = Format::JPEG;
        if (!jpegSize(head, image->width_, image->height_)) return nullptr;
    } else {
        return nullptr;
    }
    // A PNG side too large for int turns negative in the cast and is refused here as well.
    if (image->width_ <= 0 || image->height_ <= 0 || image->width_ > kMaxSide || image->height_ > kMaxSide)
        return nullptr;
    return image;
}

std::shared_ptr<CGImage> CGImage::fromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    // PNG sizes are in the first bytes; JPEG frames may follow large metadata, so read on for those.
    std::string head(64 * 1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    auto image = fromHeader(head);
    // A short read means the whole file was already tried; only a full buffer can have more behind
    // it.
    if (!image && head.size() == 64 * 1024) {
        std::string all = head + std::string(std::istreambuf_iterator<char>(in), {});
        image = fromHeader(all);
    }
    if (image) image->path_ = path;
    return image;
}

std::shared_ptr<CGImage> CGImage::fromBytes(std::string bytes) {
    auto image = fromHeader(bytes);
    if (image) image->bytes_ = std::move(bytes);
    return image;
}

std::string CGImage::bytes() const {
    if (path_.empty()) return bytes_;
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
