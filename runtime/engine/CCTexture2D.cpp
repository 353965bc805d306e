/*
 * Converts decoded RGB or RGBA pixels into a chosen pixel format and keeps the result in memory,
 * or takes only format and size from a PVR file. initWithData builds the converted buffer apart
 * and stores it with its format and sizes at the end, so a refused call leaves the texture
 * unchanged. bitsPerPixelForFormat both sizes the output and tells which formats are known. The
 * default alpha format is one value shared by all textures.
 */
#include "runtime/engine/CCTexture2D.h"

#include <cstdint>
#include <cstring>

#include "engine-additions/CCTexturePVR.h"
#include "runtime/engine/CCLog.h"

NS_CC_BEGIN

namespace {

CCTexture2DPixelFormat g_defaultAlphaPixelFormat = kCCTexture2DPixelFormat_Default;

void put16(unsigned char* out, uint16_t v) {
    // Copying bytes keeps the native byte order and needs no two-byte alignment of the output.
    std::memcpy(out, &v, 2);
}

}  // namespace

void CCTexture2D::setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format) {
    g_defaultAlphaPixelFormat = format;
}

CCTexture2DPixelFormat CCTexture2D::defaultAlphaPixelFormat() {
    return g_defaultAlphaPixelFormat;
}

unsigned CCTexture2D::bitsPerPixelForFormat(CCTexture2DPixelFormat format) {
    switch (format) {
        case kCCTexture2DPixelFormat_RGBA8888:
            return 32;
        case kCCTexture2DPixelFormat_RGB888:
            return 24;
        case kCCTexture2DPixelFormat_RGB565:
        case kCCTexture2DPixelFormat_AI88:
        case kCCTexture2DPixelFormat_RGBA4444:
        case kCCTexture2DPixelFormat_RGB5A1:
            return 16;
        case kCCTexture2DPixelFormat_A8:
        case kCCTexture2DPixelFormat_I8:
            return 8;
        case kCCTexture2DPixelFormat_PVRTC4:
            return 4;
        case kCCTexture2DPixelFormat_PVRTC2:
            return 2;
    }
    // Reached for values outside the enum; initWithData treats 0 as a refusal.
    return 0;
}

bool CCTexture2D::initWithData(const unsigned char* data, bool hasAlpha, CCTexture2DPixelFormat format,
                               unsigned pixelsWide, unsigned pixelsHigh, const CCSize& contentSize) {
    if (!data || pixelsWide == 0 || pixelsHigh == 0) return false;
    if (format == kCCTexture2DPixelFormat_PVRTC4 || format == kCCTexture2DPixelFormat_PVRTC2 ||
        bitsPerPixelForFormat(format) == 0) {
        // Compressed formats come only from their own files, never from decoded pixels.
        CCLog("CCTexture2D: pixel format %d cannot be made from a decoded picture", static_cast<int>(format));
        return false;
    }
    // Widened before multiplying, so the product is not limited to the range of unsigned.
    const std::size_t count = std::size_t(pixelsWide) * pixelsHigh;
    // Input rows must be tightly packed, since pixels are addressed by index alone with no row
    // padding.
    const unsigned inStep = hasAlpha ? 4 : 3;
    const unsigned outStep = bitsPerPixelForFormat(format) / 8;
    std::vector<unsigned char> out(count * outStep);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* p = data + i * inStep;
        unsigned r = p[0], g = p[1], b = p[2], a = hasAlpha ? p[3] : 255;
        unsigned char* o = out.data() + i * outStep;
        switch (format) {
            case kCCTexture2DPixelFormat_RGBA8888:
                o[0] = r, o[1] = g, o[2] = b, o[3] = a;
                break;
            case kCCTexture2DPixelFormat_RGB888:
                o[0] = r, o[1] = g, o[2] = b;
                break;
            case kCCTexture2DPixelFormat_RGB565:
                // Low bits are dropped, not rounded: r 255, g 128, b 0 gives 31, 32, 0, packed as
                // 0xFC00.
                put16(o, uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)));
                break;
            case kCCTexture2DPixelFormat_RGBA4444:
                put16(o, uint16_t(((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4)));
                break;
            case kCCTexture2DPixelFormat_RGB5A1:
                // Alpha keeps only its top bit: 128 and above become 1, 127 and below become 0.
                put16(o, uint16_t(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a >> 7)));
                break;
            case kCCTexture2DPixelFormat_A8:
                o[0] = a;
                break;
            case kCCTexture2DPixelFormat_I8:
                // The weights add up to 1000, so white stays 255 and no result overflows a byte;
                // pure red gives 76245 / 1000 = 76.
                o[0] = static_cast<unsigned char>((r * 299 + g * 587 + b * 114) / 1000);
                break;
            case kCCTexture2DPixelFormat_AI88:
                o[0] = static_cast<unsigned char>((r * 299 + g * 587 + b * 114) / 1000), o[1] = a;
                break;
            default:
                return false;
        }
    }
    m_pixels = std::move(out);
    m_ePixelFormat = format;
    m_uPixelsWide = pixelsWide;
    m_uPixelsHigh = pixelsHigh;
    m_tContentSize = contentSize;
    return true;
}

bool CCTexture2D::initWithPVRFile(const char* file) {
    auto* pvr = new CCTexturePVR();
    // A null name stops here before the loader is asked, and takes the failure path below.
    const bool ok = file && pvr->initWithContentsOfFile(file);
    if (ok) {
        m_pixels.clear();
        // The loader's format number is cast without a check, so it has to follow the numbering of
        // CCTexture2DPixelFormat.
        m_ePixelFormat = static_cast<CCTexture2DPixelFormat>(pvr->getFormat());
        m_uPixelsWide = pvr->getWidth();
        m_uPixelsHigh = pvr->getHeight();
        m_tContentSize = CCSize(static_cast<float>(m_uPixelsWide), static_cast<float>(m_uPixelsHigh));
        m_bHasPremultipliedAlpha = false;
    } else {
        CCLog("CCTexture2D: cannot load PVR image %s", file ? file : "");
    }
    pvr->release();
    return ok;
}

NS_CC_END
