/*
 * Reads a PVR file, unpacking it first when the name calls for it, and records its size, mipmap
 * count, pixel format and alpha. Loading ends in initWithData, which tries the version 2 layout
 * and then version 3. Both look the format up in a table and check that the largest level fits in
 * the data. Fields are assigned only after all checks, so a failed first attempt leaves nothing
 * behind for the second.
 */
#include "engine-additions/CCTexturePVR.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine-additions/WqHelperFunc.h"
#include "engine-additions/ZipUtils.h"

NS_CC_BEGIN

namespace {

// Both layouts have a fixed header of 52 bytes; version 3 may place metadata between it and the
// pixels.
constexpr size_t kHeaderLength = 52;

uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t le64(const unsigned char* p) {
    return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32;
}

struct Format {
    uint64_t code;
    int pixelFormat;  // CCTexture2DPixelFormat
    unsigned bitsPerPixel;
    bool alpha;
    bool pvrtc;
};

// Keyed by the low byte of the version 2 flags. The columns are those of Format, so 0x19 is PVRTC
// at 4 bits per pixel with alpha.
constexpr Format kV2Formats[] = {
    {0x10, 6, 16, true, false},  {0x11, 7, 16, true, false},  {0x12, 0, 32, true, false},
    {0x13, 2, 16, false, false}, {0x15, 1, 24, false, false}, {0x16, 4, 8, false, false},
    {0x17, 5, 16, true, false},  {0x18, 9, 2, true, true},    {0x19, 8, 4, true, true},
    {0x1A, 0, 32, true, false},  {0x1B, 3, 8, true, false},
};

// Codes 0 to 3 are PVRTC. The others hold channel letters in the low four bytes and their bit
// widths in the high four: 0x0404040461626772 reads r, g, b, a with 4 bits each, 16 in all.
constexpr Format kV3Formats[] = {
    {0, 9, 2, false, true},
    {1, 9, 2, true, true},
    {2, 8, 4, false, true},
    {3, 8, 4, true, true},
    {0x0808080861726762ull, 0, 32, true, false},   // BGRA8888
    {0x0808080861626772ull, 0, 32, true, false},   // RGBA8888
    {0x0404040461626772ull, 6, 16, true, false},   // RGBA4444
    {0x0105050561626772ull, 7, 16, true, false},   // RGBA5551
    {0x0005060500626772ull, 2, 16, false, false},  // RGB565
    {0x0008080800626772ull, 1, 24, false, false},  // RGB888
    {0x0000000800000061ull, 3, 8, true, false},    // A8
    {0x000000080000006Cull, 4, 8, false, false},   // L8
    {0x000008080000616Cull, 5, 16, true, false},   // LA88
};

template <size_t N>
const Format* findFormat(const Format (&table)[N], uint64_t code) {
    for (const auto& f : table)
        if (f.code == code) return &f;
    return nullptr;
}

// Bytes of the largest level; PVRTC stores whole blocks, at least two in each direction.
uint64_t levelBytes(const Format& f, uint32_t width, uint32_t height) {
    // A block takes 8 bytes and covers 8x4 pixels at 2 bits or 4x4 at 4 bits. An 8x8 texture at 2
    // bits is one block wide, raised to 2, and two high: 2 * 2 * 8 = 32 bytes.
    if (f.pvrtc) {
        uint64_t blockWidth = f.bitsPerPixel == 2 ? 8 : 4;
        uint64_t blocksWide = std::max<uint64_t>(2, width / blockWidth);
        uint64_t blocksHigh = std::max<uint64_t>(2, height / 4);
        return blocksWide * blocksHigh * 8;
    }
    return uint64_t(width) * height * f.bitsPerPixel / 8;
}

bool hasSuffixCaseless(const std::string& path, const char* needle) {
    // Matching works on a lower-cased copy, so ".CCZ" is found as well; `needle` must be lower
    // case itself.
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower.find(needle) != std::string::npos;
}

}  // namespace

CCTexturePVR* CCTexturePVR::create(const char* path) {
    auto* texture = new CCTexturePVR();
    if (!texture->initWithContentsOfFile(path)) {
        texture->release();
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

bool CCTexturePVR::initWithContentsOfFile(const char* path) {
    if (!path) return false;
    std::string name = path;
    std::unique_ptr<unsigned char[]> data;
    // Signed, so a failed read can be carried as -1 and caught by the shared check below.
    long length;
    if (hasSuffixCaseless(name, ".ccz")) {
        length = ZipUtils::ccInflateCCZFile(path, &data);
    } else if (hasSuffixCaseless(name, ".gz")) {
        length = ZipUtils::ccInflateGZipFile(path, &data);
    } else {
        unsigned long size = 0;
        data = WqHelperFunc::getFileData(path, "rb", &size);
        length = data ? static_cast<long>(size) : -1;
    }
    if (!data || length <= 0) return false;
    return initWithData(data.get(), static_cast<unsigned long>(length));
}

bool CCTexturePVR::initWithData(const unsigned char* data, unsigned long length) {
    // The unpackers read fixed offsets up to byte 52 and subtract the header length from `length`,
    // so shorter data must be stopped here.
    if (!data || length < kHeaderLength) return false;
    return unpackV2(data, length) || unpackV3(data, length);
}

bool CCTexturePVR::unpackV2(const unsigned char* data, unsigned long length) {
    uint32_t headerLength = le32(data), height = le32(data + 4), width = le32(data + 8);
    uint32_t mipmaps = le32(data + 12), flags = le32(data + 16), dataLength = le32(data + 20);
    if (headerLength != kHeaderLength || std::memcmp(data + 44, "PVR!", 4) != 0) return false;
    // Only the low byte of the flags names the format; the higher bits are masked off before the
    // lookup.
    const Format* format = findFormat(kV2Formats, flags & 0xFF);
    if (!format || width == 0 || height == 0) return false;
    // The declared data must fit in what follows the header, and the largest level must fit in the
    // declared data.
    if (dataLength > length - kHeaderLength || levelBytes(*format, width, height) > dataLength) return false;
    m_uWidth = width;
    m_uHeight = height;
    // A stored 0 therefore becomes 1, a texture with its top level only.
    m_uNumberOfMipmaps = mipmaps + 1;  // the count excludes the top level
    m_eFormat = format->pixelFormat;
    m_bHasAlpha = format->alpha;
    m_nVersion = 2;
    return true;
}

bool CCTexturePVR::unpackV3(const unsigned char* data, unsigned long length) {
    if (le32(data) != 0x03525650u) return false;  // "PVR\3"
    uint64_t code = le64(data + 8);
    uint32_t height = le32(data + 24), width = le32(data + 28), mipmaps = le32(data + 44);
    uint32_t metadata = le32(data + 48);
    const Format* format = findFormat(kV3Formats, code);
    // Here the stored count includes the top level, so zero is invalid and no 1 is added.
    if (!format || width == 0 || height == 0 || mipmaps == 0) return false;
    // Must come before the next check, whose subtraction would wrap around if the metadata were
    // longer than the remaining bytes.
    if (metadata > length - kHeaderLength) return false;
    if (levelBytes(*format, width, height) > length - kHeaderLength - metadata) return false;
    m_uWidth = width;
    m_uHeight = height;
    m_uNumberOfMipmaps = mipmaps;
    m_eFormat = format->pixelFormat;
    m_bHasAlpha = format->alpha;
    m_nVersion = 3;
    return true;
}

NS_CC_END
