#pragma once

#include <string>

#include "runtime/engine/CCObject.h"

NS_CC_BEGIN

// A PVR texture file (version 2 or 3; plain, ".ccz" or ".gz"), checked and described; nothing is uploaded
// headless. The plain and CCZ forms are read through the resource reader (they may be enciphered), the gzip
// form with the plain read.
class CCTexturePVR : public CCObject {
  public:
    // Autoreleased, or null when the file is not a whole PVR texture.
    static CCTexturePVR* create(const char* path);
    bool initWithContentsOfFile(const char* path);
    // The same for bytes in memory.
    bool initWithData(const unsigned char* data, unsigned long length);

    unsigned int getWidth() const { return m_uWidth; }
    unsigned int getHeight() const { return m_uHeight; }
    unsigned int getNumberOfMipmaps() const { return m_uNumberOfMipmaps; }
    // A CCTexture2DPixelFormat value (0 RGBA8888 ... 9 PVRTC2).
    int getFormat() const { return m_eFormat; }
    bool hasAlpha() const { return m_bHasAlpha; }
    // Version of the file layout, 2 or 3.
    int getVersion() const { return m_nVersion; }

  private:
    bool unpackV2(const unsigned char* data, unsigned long length);
    bool unpackV3(const unsigned char* data, unsigned long length);

    unsigned int m_uWidth = 0, m_uHeight = 0, m_uNumberOfMipmaps = 0;
    int m_eFormat = 0;
    bool m_bHasAlpha = false;
    int m_nVersion = 0;
};

NS_CC_END
