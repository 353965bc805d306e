/*
 * Decodes plain and run-length encoded TGA images into a tightly packed pixel buffer. tgaLoad
 * fetches the bytes and hands them to tgaLoadBuffer, which checks the header, steps over the id
 * field and colour map, lets readPixels fill the buffer and then reorders the colour bytes. The
 * status becomes TGA_OK only at the very end, so an early return already reports a failure, with
 * the header fields read so far left in place.
 */
#include "engine-additions/TGAlib.h"

#include <cstring>
#include <utility>

#include "engine-additions/WqHelperFunc.h"

NS_CC_BEGIN

namespace {

constexpr size_t kHeaderLength = 18;

// The pixel bytes as stored (BGR(A) or grey), plain or run-length encoded, into `out`; false when the data
// ends early or a run crosses the image's end.
bool readPixels(const unsigned char* p, const unsigned char* end, bool rle, size_t pixels, size_t bpp,
                unsigned char* out) {
    if (!rle) {
        if (size_t(end - p) < pixels * bpp) return false;
        std::memcpy(out, p, pixels * bpp);
        return true;
    }
    size_t done = 0;
    while (done < pixels) {
        if (p >= end) return false;
        unsigned char header = *p++;
        // The low seven bits hold the pixel count less one, and the top bit tells the packet kind:
        // 0x83 repeats one pixel 4 times, 0x03 is followed by 4 separate pixels.
        size_t count = (header & 0x7F) + 1u;
        if (count > pixels - done) return false;
        if (header & 0x80) {
            if (size_t(end - p) < bpp) return false;
            for (size_t i = 0; i < count; ++i) std::memcpy(out + (done + i) * bpp, p, bpp);
            p += bpp;
        } else {
            if (size_t(end - p) < count * bpp) return false;
            std::memcpy(out + done * bpp, p, count * bpp);
            p += count * bpp;
        }
        done += count;
    }
    return true;
}

}  // namespace

std::unique_ptr<tImageTGA> tgaLoadBuffer(const unsigned char* data, unsigned long length) {
    auto info = std::make_unique<tImageTGA>();
    if (!data || length < kHeaderLength) return info;
    const unsigned char* end = data + length;
    unsigned char idLength = data[0];
    unsigned char colorMapType = data[1];
    info->type = data[2];
    unsigned colorMapLength = data[5] | data[6] << 8;
    unsigned colorMapDepth = data[7];
    info->width = static_cast<unsigned short>(data[12] | data[13] << 8);
    info->height = static_cast<unsigned short>(data[14] | data[15] << 8);
    info->pixelDepth = data[16];
    // Rows are kept in stored order, so the user of the image needs this flag to place them.
    info->flipped = (data[17] & 0x20) != 0;

    if (info->type == 1 || info->type == 9) {
        info->status = TGA_ERROR_INDEXED_COLOR;
        return info;
    }
    bool rle = info->type == 10 || info->type == 11;
    bool grey = info->type == 3 || info->type == 11;
    bool depthOk = grey ? info->pixelDepth == 8 : (info->pixelDepth == 24 || info->pixelDepth == 32);
    bool typeOk = info->type == 2 || info->type == 3 || rle;
    if (!typeOk || !depthOk || colorMapType > 1 || info->width == 0 || info->height == 0) return info;

    // A true-colour or grey file may still carry a colour map, which is skipped. Entry bits round
    // up to whole bytes: 15 bits give (15 + 7) / 8 = 2, so 256 entries take 512 bytes.
    size_t skip = kHeaderLength + idLength + (colorMapType ? colorMapLength * ((colorMapDepth + 7) / 8) : 0);
    if (skip > length) return info;
    size_t bpp = info->pixelDepth / 8;
    size_t pixels = size_t(info->width) * info->height;
    // Refuse before allocating what the data cannot fill: a few header bytes may claim gigabytes. A run of
    // at least 1 + bpp bytes gives at most 128 pixels.
    const size_t available = length - skip;
    // With 40 bytes left and 3 bytes per pixel, encoded data passes up to (40 / 4 + 1) * 128 =
    // 1408 pixels; plain data passes up to 13.
    if (rle ? pixels > (available / (1 + bpp) + 1) * 128 : pixels * bpp > available) return info;
    std::unique_ptr<unsigned char[]> image(new unsigned char[pixels * bpp]);
    if (!readPixels(data + skip, end, rle, pixels, bpp, image.get())) return info;
    if (bpp >= 3) {
        // Swapping bytes 0 and 2 turns BGR into RGB; a fourth byte stays where it is.
        for (size_t i = 0; i < pixels; ++i) std::swap(image[i * bpp], image[i * bpp + 2]);
    }
    info->imageData = std::move(image);
    info->status = TGA_OK;
    return info;
}

std::unique_ptr<tImageTGA> tgaLoad(const char* filename) {
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data = WqHelperFunc::getFileData(filename, "rb", &size);
    if (!data) return nullptr;
    return tgaLoadBuffer(data.get(), size);
}

NS_CC_END
