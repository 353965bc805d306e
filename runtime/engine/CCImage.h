#pragma once

#include <cstddef>
#include <vector>

#include "runtime/engine/CCObject.h"

NS_CC_BEGIN

// A decoded picture. The kind (PNG or JPEG) is told from the content, never from the file name, so a file
// whose name lies about its kind still decodes. Pixels are 8 bits per component, rows top to bottom:
// RGBA with the colour premultiplied by alpha when the picture has alpha, RGB otherwise.
class CCImage : public CCObject {
  public:
    enum EImageFormat { kFmtJpg = 0, kFmtPng, kFmtTiff, kFmtWebp, kFmtRawData, kFmtUnKnown };

    // Larger pictures are refused before any pixel memory is taken.
    static constexpr unsigned kMaxDecodeSide = 8192;

    // Main thread: resolves the name through the file utilities and reads it through the file reader
    // (so enciphered pictures decode too). `format` is only a hint; the content decides.
    bool initWithImageFile(const char* path, EImageFormat format = kFmtPng);
    // Any thread: `fullPath` must be absolute (the file utilities resolve names on the main thread only);
    // a relative path fails.
    bool initWithImageFileThreadSafe(const char* fullPath, EImageFormat format = kFmtPng);
    // False for anything but a whole, decodable PNG or JPEG.
    bool initWithImageData(const void* data, int length, EImageFormat format = kFmtUnKnown);

    static EImageFormat detectFormat(const unsigned char* data, std::size_t length);

    const unsigned char* getData() const { return m_data.empty() ? nullptr : m_data.data(); }
    std::size_t getDataLen() const { return m_data.size(); }
    unsigned getWidth() const { return m_nWidth; }
    unsigned getHeight() const { return m_nHeight; }
    int getBitsPerComponent() const { return m_nBitsPerComponent; }
    bool hasAlpha() const { return m_bHasAlpha; }
    bool isPremultipliedAlpha() const { return m_bPreMulti; }
    // What the content was, kFmtUnKnown before a successful init.
    EImageFormat getFormat() const { return m_eFormat; }

  private:
    bool decodePng(const unsigned char* data, std::size_t length);
    bool decodeJpeg(const unsigned char* data, std::size_t length);
    void reset();

    std::vector<unsigned char> m_data;
    unsigned m_nWidth = 0, m_nHeight = 0;
    int m_nBitsPerComponent = 0;
    bool m_bHasAlpha = false;
    bool m_bPreMulti = false;
    EImageFormat m_eFormat = kFmtUnKnown;
};

NS_CC_END
