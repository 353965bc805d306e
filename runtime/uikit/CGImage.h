#pragma once

#include <memory>
#include <string>

// An image's pixels as the file or bytes hold them. Only the header is read when the image is made; the
// pixels are decoded when a snapshot first draws them, and kept for later draws.
class CGImage {
  public:
    enum class Format { PNG, JPEG };

    // Null for something that is not a PNG or JPEG image, or cannot be read.
    static std::shared_ptr<CGImage> fromFile(const std::string& path);
    static std::shared_ptr<CGImage> fromBytes(std::string bytes);

    int width() const { return width_; }
    int height() const { return height_; }
    Format format() const { return format_; }
    // Where it came from; empty for bytes.
    const std::string& path() const { return path_; }
    // The encoded bytes, read from the file when needed; empty when the file is gone.
    std::string bytes() const;

    // Drawing keeps its decoded form here (opaque to everyone else).
    std::shared_ptr<void> decoded;

  private:
    static std::shared_ptr<CGImage> fromHeader(const std::string& head);
    std::string path_;
    std::string bytes_;
    int width_ = 0;
    int height_ = 0;
    Format format_ = Format::PNG;
};
