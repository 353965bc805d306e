#pragma once

#include <vector>

#include "runtime/engine/CCGeometry.h"
#include "runtime/engine/CCObject.h"

NS_CC_BEGIN

class CCImage;

// The engine's pixel formats (also script constants).
enum CCTexture2DPixelFormat {
    kCCTexture2DPixelFormat_RGBA8888 = 0,
    kCCTexture2DPixelFormat_RGB888 = 1,
    kCCTexture2DPixelFormat_RGB565 = 2,
    kCCTexture2DPixelFormat_A8 = 3,
    kCCTexture2DPixelFormat_I8 = 4,
    kCCTexture2DPixelFormat_AI88 = 5,
    kCCTexture2DPixelFormat_RGBA4444 = 6,
    kCCTexture2DPixelFormat_RGB5A1 = 7,
    kCCTexture2DPixelFormat_PVRTC4 = 8,
    kCCTexture2DPixelFormat_PVRTC2 = 9,
    kCCTexture2DPixelFormat_Default = kCCTexture2DPixelFormat_RGBA8888,
};

// A texture. Headless: instead of a GL upload the texture keeps its pixels converted to its pixel format
// (16-bit formats as native-endian 16-bit words), so what the device would hold can be checked.
class CCTexture2D : public CCObject {
  public:
    // What the device reports as the largest texture side.
    static constexpr unsigned kMaxTextureSize = 4096;

    // `format` 0 means the current default alpha pixel format (so RGBA8888 cannot be asked for while
    // another default is set); engine callers pass 0. Refuses a missing picture or one larger than
    // kMaxTextureSize on either side.
    bool initWithImage(CCImage* image, int format);
    // A picture with alpha takes `format` when it is not 0, else the default alpha pixel format; one
    // without alpha takes RGB888 (8 or more bits per component) or RGB565.
    bool initPremultipliedATextureWithImage(CCImage* image, unsigned width, unsigned height, int format);
    // `data`: RGBA8888 (4 bytes a pixel) or RGB888 (3) rows, converted to `format`.
    bool initWithData(const unsigned char* data, bool hasAlpha, CCTexture2DPixelFormat format,
                      unsigned pixelsWide, unsigned pixelsHigh, const CCSize& contentSize);
    // A PVR texture file (plain, ".ccz" or ".gz") through the PVR loader; its format and size are the
    // file's, and no pixels are kept (compressed data would only be uploaded).
    bool initWithPVRFile(const char* file);

    // Main thread only.
    static void setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format);
    static CCTexture2DPixelFormat defaultAlphaPixelFormat();
    static unsigned bitsPerPixelForFormat(CCTexture2DPixelFormat format);

    CCTexture2DPixelFormat getPixelFormat() const { return m_ePixelFormat; }
    unsigned getPixelsWide() const { return m_uPixelsWide; }
    unsigned getPixelsHigh() const { return m_uPixelsHigh; }
    const CCSize& getContentSize() const { return m_tContentSize; }
    bool hasPremultipliedAlpha() const { return m_bHasPremultipliedAlpha; }
    const std::vector<unsigned char>& getPixels() const { return m_pixels; }

  private:
    CCTexture2DPixelFormat m_ePixelFormat = kCCTexture2DPixelFormat_Default;
    unsigned m_uPixelsWide = 0, m_uPixelsHigh = 0;
    CCSize m_tContentSize;
    bool m_bHasPremultipliedAlpha = false;
    std::vector<unsigned char> m_pixels;
};

NS_CC_END
