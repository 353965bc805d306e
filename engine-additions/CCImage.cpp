/*
 * Recognises PNG and JPEG data by its leading bytes and records size, bit depth, alpha and format
 * from the headers without decoding pixels. Each entry point narrows to the next: a name is
 * resolved to a full path, the path is read into memory, and the bytes go to the matching header
 * reader. The member fields are written only after every check has passed, so a failed call leaves
 * the earlier description in place.
 */
#include "engine-additions/CCImage.h"

#include <cstring>
#include <memory>
#include <string>

#include "engine-additions/WqHelperFunc.h"
#include "runtime/engine/CCFileUtils.h"

NS_CC_BEGIN

namespace {

// Big-endian read, as PNG stores its numbers: 00 00 00 0D gives 13. Widening before the shift
// keeps a high first byte out of the sign bit.
uint32_t be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
uint16_t be16(const unsigned char* p) {
    return uint16_t(p[0] << 8 | p[1]);
}

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

bool CCImage::initWithImageFile(const char* path, EImageFormat format) {
    if (!path) return false;
    std::string full = CCFileUtils::sharedFileUtils()->fullPathForFilename(path);
    return initWithImageFileThreadSafe(full.c_str(), format);
}

bool CCImage::initWithImageFileThreadSafe(const char* fullPath, EImageFormat format) {
    if (!fullPath || fullPath[0] != '/') return false;
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data = WqHelperFunc::getFileData(fullPath, "rb", &size);
    // The next call takes the length as an int, so larger files are refused before the cast.
    if (!data || size > 0x7FFFFFFFul) return false;
    return initWithImageData(data.get(), static_cast<int>(size), format);
}

bool CCImage::initWithImageData(const void* data, int length, EImageFormat format) {
    if (!data || length <= 0) return false;
    const auto* p = static_cast<const unsigned char*>(data);
    size_t n = static_cast<size_t>(length);
    // `format` is not consulted; a JPEG passed with kFmtPng is still read as a JPEG.
    if (n >= 8 && std::memcmp(p, kPngSignature, 8) == 0) return readPng(p, n);
    if (n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return readJpeg(p, n);
    return false;
}

bool CCImage::readPng(const unsigned char* p, size_t length) {
    // The first chunk must be a whole IHDR (13 bytes of data and its CRC).
    if (length < 8 + 8 + 13 + 4) return false;
    // Offsets follow from the 8-byte signature: chunk length at 8, type at 12, data from 16, so
    // width is at 16, height at 20, depth at 24 and colour type at 25.
    if (be32(p + 8) != 13 || std::memcmp(p + 12, "IHDR", 4) != 0) return false;
    uint32_t width = be32(p + 16), height = be32(p + 20);
    unsigned depth = p[24], colorType = p[25];
    // The limit matches the unsigned short fields, so the casts below lose nothing.
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF) return false;
    bool depthOk = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    bool typeOk = colorType == 0 || colorType == 2 || colorType == 3 || colorType == 4 || colorType == 6;
    if (!depthOk || !typeOk) return false;
    // A transparency chunk gives alpha to colour types without it.
    bool alpha = colorType == 4 || colorType == 6;
    // Each step passes the length and type (8 bytes), the data and the CRC (4). From IHDR at 8
    // with 13 bytes of data, the next chunk is at 8 + 8 + 13 + 4 = 33.
    for (size_t at = 8; !alpha && at + 8 <= length;) {
        uint32_t chunkLength = be32(p + at);
        if (std::memcmp(p + at + 4, "tRNS", 4) == 0) alpha = true;
        // tRNS must precede the pixel data, so the search ends at IDAT. A chunk claiming more than
        // the remaining bytes also ends it, without failing the image.
        if (std::memcmp(p + at + 4, "IDAT", 4) == 0 || chunkLength > length - at - 8) break;
        at += 8 + size_t(chunkLength) + 4;
    }
    m_nWidth = static_cast<unsigned short>(width);
    m_nHeight = static_cast<unsigned short>(height);
    m_nBitsPerComponent = static_cast<int>(depth);
    m_bHasAlpha = alpha;
    m_eFormat = kFmtPng;
    return true;
}

bool CCImage::readJpeg(const unsigned char* p, size_t length) {
    // Walk the marker segments up to the frame header.
    size_t at = 2;
    while (at + 4 <= length) {
        if (p[at] != 0xFF) return false;
        unsigned marker = p[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return false;  // end or scan before any frame header
        // Restart markers and TEM stand alone with no length field, so only their two bytes are
        // skipped.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        // The segment length counts its own two bytes but not the marker, hence the minimum of 2
        // here and the step of 2 + segment below.
        size_t segment = be16(p + at + 2);
        if (segment < 2 || segment > length - at - 2) return false;
        // C4, C8 and CC lie in the frame range but are not frame headers: they are Huffman tables,
        // a reserved code and arithmetic conditioning.
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Eight bytes cover length, precision, height, width and component count, so the reads
            // below stay inside the segment. Height comes before width: 01 E0 02 80 means 480 high
            // and 640 wide.
            if (segment < 8) return false;
            unsigned precision = p[at + 4];
            uint16_t height = be16(p + at + 5), width = be16(p + at + 7);
            if (width == 0 || height == 0 || precision == 0) return false;
            m_nWidth = width;
            m_nHeight = height;
            m_nBitsPerComponent = static_cast<int>(precision);
            m_bHasAlpha = false;
            m_eFormat = kFmtJpg;
            return true;
        }
        at += 2 + segment;
    }
    return false;
}

NS_CC_END
