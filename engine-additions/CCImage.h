#pragma once

#include "runtime/engine/CCObject.h"

NS_CC_BEGIN

// An encoded image file (PNG or JPEG, told apart by its content), checked and described from its header;
// headless, the pixels are not decoded here. Files are read through the resource reader, so they may be
// enciphered.
class CCImage : public CCObject {
  public:
    enum EImageFormat { kFmtJpg = 0, kFmtPng, kFmtTiff, kFmtWebp, kFmtRawData, kFmtUnKnown };

    // Main thread: the path is resolved through the file utilities.
    bool initWithImageFile(const char* path, EImageFormat format = kFmtPng);
    // The loader thread: `fullPath` must be absolute (the file utilities resolve names on the main thread
    // only); a relative path fails.
    bool initWithImageFileThreadSafe(const char* fullPath, EImageFormat format = kFmtPng);
    // `format` is a hint; the content decides. False for anything but a whole PNG or JPEG header.
    bool initWithImageData(const void* data, int length, EImageFormat format = kFmtUnKnown);

    unsigned short getWidth() const { return m_nWidth; }
    unsigned short getHeight() const { return m_nHeight; }
    bool hasAlpha() const { return m_bHasAlpha; }
    int getBitsPerComponent() const { return m_nBitsPerComponent; }
    EImageFormat getFormat() const { return m_eFormat; }

  private:
    bool readPng(const unsigned char* p, size_t length);
    bool readJpeg(const unsigned char* p, size_t length);

    unsigned short m_nWidth = 0, m_nHeight = 0;
    bool m_bHasAlpha = false;
    int m_nBitsPerComponent = 0;
    EImageFormat m_eFormat = kFmtUnKnown;
};

NS_CC_END
