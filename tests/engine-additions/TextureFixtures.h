#pragma once
// Real picture files for the texture, sprite and button tests, encoded with the same libraries the engine
// decodes with, and a resource root in a temporary folder.

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/engine/CCAutoreleasePool.h"
#include "runtime/engine/CCFileUtils.h"
#include "runtime/engine/CCTexture2D.h"
#include "runtime/engine/CCTextureCache.h"
#include "tests/support/TempDir.h"

namespace texfix {

// `pixels`: RGBA or RGB rows, straight (not premultiplied) alpha.
inline std::string encodePng(unsigned w, unsigned h, bool alpha, const std::vector<uint8_t>& pixels) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return {};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

inline std::string solidPng(unsigned w, unsigned h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::vector<uint8_t> px;
    for (unsigned i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b, a});
    return encodePng(w, h, true, px);
}

inline std::string opaquePng(unsigned w, unsigned h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px;
    for (unsigned i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b});
    return encodePng(w, h, false, px);
}

inline std::string solidJpeg(unsigned w, unsigned h, uint8_t r, uint8_t g, uint8_t b) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row;
    for (unsigned x = 0; x < w; ++x) row.insert(row.end(), {r, g, b});
    while (cinfo.next_scanline < h) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

// Points the file utilities' resource root at a fresh folder and starts every texture test from an empty
// cache with the engine's default alpha pixel format; puts everything back afterwards.
class ResourceRoot {
  public:
    ResourceRoot() : savedRoot_(utils()->getResourceRoot()), savedPaths_(utils()->getSearchPaths()) {
        utils()->setResourceRoot(dir.path());
        utils()->setSearchPaths({});
        cocos2d::CCTextureCache::purgeSharedTextureCache();
        cocos2d::CCTexture2D::setDefaultAlphaPixelFormat(cocos2d::kCCTexture2DPixelFormat_RGBA8888);
    }
    ~ResourceRoot() {
        cocos2d::CCPoolManager::sharedPoolManager()->pop();
        cocos2d::CCTextureCache::purgeSharedTextureCache();
        cocos2d::CCTexture2D::setDefaultAlphaPixelFormat(cocos2d::kCCTexture2DPixelFormat_RGBA8888);
        utils()->setResourceRoot(savedRoot_);
        utils()->setSearchPaths(savedPaths_);
    }
    ResourceRoot(const ResourceRoot&) = delete;
    ResourceRoot& operator=(const ResourceRoot&) = delete;

    bool write(const std::string& relative, const std::string& bytes) const {
        return dir.write(relative, bytes);
    }
    std::string full(const std::string& relative) const { return dir.file(relative); }

    qz::test::TempDir dir{"qz-textures"};

  private:
    static cocos2d::CCFileUtils* utils() { return cocos2d::CCFileUtils::sharedFileUtils(); }
    std::string savedRoot_;
    std::vector<std::string> savedPaths_;
};

}  // namespace texfix
