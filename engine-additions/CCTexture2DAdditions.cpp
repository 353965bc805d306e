// The system's change to CCTexture2D: texture creation takes a per-call pixel format.
#include "runtime/engine/CCImage.h"
#include "runtime/engine/CCLog.h"
#include "runtime/engine/CCTexture2D.h"

NS_CC_BEGIN

bool CCTexture2D::initWithImage(CCImage* image, int format) {
    if (!image || !image->getData()) {
        CCLog("CCTexture2D: cannot create a texture: no picture");
        return false;
    }
    const unsigned width = image->getWidth(), height = image->getHeight();
    // Each side is checked separately, and a side exactly equal to the limit is accepted.
    if (width > kMaxTextureSize || height > kMaxTextureSize) {
        CCLog("CCTexture2D: picture (%u x %u) is bigger than the supported %u x %u", width, height,
              kMaxTextureSize, kMaxTextureSize);
        return false;
    }
    return initPremultipliedATextureWithImage(image, width, height, format);
}

bool CCTexture2D::initPremultipliedATextureWithImage(CCImage* image, unsigned width, unsigned height,
                                                     int format) {
    // Checked again because this method can also be called without going through initWithImage.
    if (!image || !image->getData()) return false;
    if (format < 0 || format > kCCTexture2DPixelFormat_PVRTC2) {
        CCLog("CCTexture2D: unknown pixel format %d", format);
        return false;
    }
    CCTexture2DPixelFormat pixelFormat;
    if (image->hasAlpha()) {
        // Zero means "use the default alpha format", not RGBA8888, although that format has the
        // value 0. RGBA8888 is therefore obtained through the default.
        pixelFormat = format != 0 ? static_cast<CCTexture2DPixelFormat>(format) : defaultAlphaPixelFormat();
    } else {
        // Opaque pictures ignore the requested format: with 8 bits per component they become
        // RGB888 even when 6 was passed, and with fewer bits RGB565. An out-of-range request has
        // still failed above.
        pixelFormat = image->getBitsPerComponent() >= 8 ? kCCTexture2DPixelFormat_RGB888
                                                        : kCCTexture2DPixelFormat_RGB565;
    }
    if (!initWithData(image->getData(), image->hasAlpha(), pixelFormat, width, height,
                      CCSize(static_cast<float>(width), static_cast<float>(height))))
        return false;
    // Set only once the upload has succeeded; it records how the picture's colours were stored.
    m_bHasPremultipliedAlpha = image->isPremultipliedAlpha();
    return true;
}

NS_CC_END
