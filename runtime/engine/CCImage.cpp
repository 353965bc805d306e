/*
 * Decodes PNG and JPEG bytes into one tightly packed 8-bit pixel buffer. The file entry points
 * narrow down step by step: a name is resolved to a full path, the path is read into memory, and
 * the bytes are decoded by the kind their signature shows. The image is emptied before decoding,
 * and the decoders fill its fields only after the whole picture has succeeded, so a failed decode
 * leaves it empty. PNG goes through libpng's simplified API; JPEG goes through libjpeg, whose
 * errors come back by a long jump.
 */
#include "runtime/engine/CCImage.h"

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <jerror.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine-additions/WqHelperFunc.h"
#include "runtime/engine/CCFileUtils.h"
#include "runtime/engine/CCLog.h"

NS_CC_BEGIN

namespace {

// ---- JPEG: libjpeg reports errors by calling error_exit, which must not return; we jump back out.

struct JpegError {
    // Must stay the first member: the callbacks get a pointer to this part and cast it to the
    // whole struct.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool truncated;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void onJpegError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    // The message is formatted before the jump because the decoder state it is built from is
    // destroyed at the landing point.
    std::longjmp(err->jump, 1);
}

// Replaces the library's own message handler. Negative levels are warnings, the rest trace output;
// warnings other than the cut-off one are ignored and the picture is still accepted.
void onJpegMessage(j_common_ptr cinfo, int level) {
    // A cut-off stream is only a warning to the library (it pads the picture with grey); to us it is a
    // broken file.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<JpegError*>(cinfo->err)->truncated = true;
}

// Plain C style on purpose: nothing with a destructor may live in this frame across the setjmp.
// Returns a malloc'd RGB buffer, or null with `error` filled.
unsigned char* decodeJpegRgb(const unsigned char* data, unsigned long length, unsigned* width,
                             unsigned* height, char* error, std::size_t errorSize) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    // Volatile because it is assigned after setjmp and read after a longjmp; otherwise its value
    // there would be indeterminate and the buffer could not be freed reliably.
    unsigned char* volatile out = nullptr;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onJpegError;
    err.pub.emit_message = onJpegMessage;
    err.truncated = false;
    err.message[0] = 0;
    // The first pass returns 0 and falls through. A later library error lands here with 1, so
    // every call that may fail has to come after this point.
    if (setjmp(err.jump)) {
        std::snprintf(error, errorSize, "%s", err.message);
        jpeg_destroy_decompress(&cinfo);
        std::free(out);
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, length);
    jpeg_read_header(&cinfo, TRUE);
    // Checked on the header alone, before the library starts decompressing and before the output
    // buffer is allocated.
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > CCImage::kMaxDecodeSide ||
        cinfo.image_height > CCImage::kMaxDecodeSide) {
        std::snprintf(error, errorSize, "unsupported size %ux%u", cinfo.image_width, cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    // Has to be set between reading the header, which picks a default, and starting decompression,
    // which fixes the output layout. Greyscale pictures thus also come out as three bytes per
    // pixel.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3) {
        std::snprintf(error, errorSize, "unsupported colour space");
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    const std::size_t stride = std::size_t(cinfo.output_width) * 3;
    // The size limit bounds this product: 8192 x 3 = 24576 bytes a row, times 8192 rows, is
    // 201326592 bytes.
    out = static_cast<unsigned char*>(std::malloc(stride * cinfo.output_height));
    if (!out) {
        std::snprintf(error, errorSize, "out of memory");
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        // The library advances output_scanline itself as rows are delivered, so the row address is
        // worked out anew from it on each turn.
        JSAMPROW row = out + std::size_t(cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    *width = cinfo.output_width;
    *height = cinfo.output_height;
    jpeg_destroy_decompress(&cinfo);
    // Tested only at the end, since the warning can arrive while any row is being read. By now the
    // buffer is complete but partly padding, so it is thrown away.
    if (err.truncated) {
        std::snprintf(error, errorSize, "truncated data");
        std::free(out);
        return nullptr;
    }
    return out;
}

}  // namespace

// Each signature is compared only after the length shows that enough bytes are present, so short
// input falls through to unknown.
CCImage::EImageFormat CCImage::detectFormat(const unsigned char* data, std::size_t length) {
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!data) return kFmtUnKnown;
    if (length >= 8 && std::memcmp(data, png, 8) == 0) return kFmtPng;
    if (length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return kFmtJpg;
    // TIFF has two byte orders: "II" stores the number 42 low byte first, "MM" high byte first.
    if (length >= 4 && ((data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
                        (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42)))
        return kFmtTiff;
    // Bytes 4 to 7 hold the RIFF chunk size, which varies, so they are skipped.
    if (length >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0)
        return kFmtWebp;
    return kFmtUnKnown;
}

void CCImage::reset() {
    m_data.clear();
    m_nWidth = m_nHeight = 0;
    m_nBitsPerComponent = 0;
    m_bHasAlpha = m_bPreMulti = false;
    m_eFormat = kFmtUnKnown;
}

bool CCImage::initWithImageFile(const char* path, EImageFormat) {
    if (!path || !*path) return false;
    std::string full = CCFileUtils::sharedFileUtils()->fullPathForFilename(path);
    // The lookup hands an unfound name back unchanged, so a missing leading slash means there was
    // no match.
    if (full.empty() || full[0] != '/') {
        reset();
        CCLog("CCImage: cannot find %s", path);
        return false;
    }
    return initWithImageFileThreadSafe(full.c_str());
}

bool CCImage::initWithImageFileThreadSafe(const char* fullPath, EImageFormat) {
    reset();
    if (!fullPath || !*fullPath) return false;
    unsigned long size = 0;
    // Only an absolute path may be read off the main thread (names are resolved through the path cache).
    if (fullPath[0] != '/') {
        CCLog("CCImage: not a full path: %s", fullPath);
        return false;
    }
    // Through the file reader, so enciphered pictures decode too.
    std::unique_ptr<unsigned char[]> bytes = WqHelperFunc::getFileData(fullPath, "rb", &size);
    if (!bytes || size == 0) {
        CCLog("CCImage: cannot read %s", fullPath);
        return false;
    }
    // The decoder takes an int length; the bound is tested first so that the cast cannot turn a
    // huge size negative.
    if (size > 0x7FFFFFFFul || !initWithImageData(bytes.get(), static_cast<int>(size))) {
        CCLog("CCImage: cannot decode %s", fullPath);
        return false;
    }
    return true;
}

bool CCImage::initWithImageData(const void* bytes, int size, EImageFormat) {
    reset();
    if (!bytes || size <= 0) return false;
    const auto* data = static_cast<const unsigned char*>(bytes);
    const auto length = static_cast<std::size_t>(size);
    switch (detectFormat(data, length)) {
        case kFmtPng:
            if (!decodePng(data, length)) return false;
            // The format is set only after the decoder succeeds, so an unknown format also tells
            // that no picture is loaded.
            m_eFormat = kFmtPng;
            return true;
        case kFmtJpg:
            if (!decodeJpeg(data, length)) return false;
            m_eFormat = kFmtJpg;
            return true;
        case kFmtTiff:
        case kFmtWebp:
            CCLog("CCImage: TIFF and WebP pictures are not supported");
            return false;
        default:
            CCLog("CCImage: not a PNG or JPEG picture (%zu bytes)", length);
            return false;
    }
}

bool CCImage::decodePng(const unsigned char* data, std::size_t length) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, length)) {
        CCLog("CCImage: bad PNG: %s", image.message);
        png_image_free(&image);
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > kMaxDecodeSide ||
        image.height > kMaxDecodeSide) {
        CCLog("CCImage: PNG size %ux%u not supported", image.width, image.height);
        png_image_free(&image);
        return false;
    }
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // The requested format makes libpng convert palette, grey and 16-bit pictures to 8-bit RGB or
    // RGBA. It must be set before the buffer is sized, because the size macro reads it.
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without padding. No background colour is needed, as
    // alpha is kept wherever the source has it.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        CCLog("CCImage: bad PNG: %s", image.message);
        png_image_free(&image);
        return false;
    }
    if (alpha) {
        // Textures expect premultiplied colour, as the device's own decoder gives it.
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
            // Adding 127 rounds to nearest: colour 3 at alpha 128 gives (384 + 127) / 255 = 2,
            // where plain division would give 1. Alpha 255 leaves a colour unchanged and alpha 0
            // makes it 0.
            unsigned a = pixels[i + 3];
            for (int c = 0; c < 3; ++c)
                pixels[i + c] = static_cast<unsigned char>((pixels[i + c] * a + 127) / 255);
        }
    }
    m_data = std::move(pixels);
    m_nWidth = image.width;
    m_nHeight = image.height;
    m_nBitsPerComponent = 8;
    m_bHasAlpha = alpha;
    m_bPreMulti = alpha;
    return true;
}

bool CCImage::decodeJpeg(const unsigned char* data, std::size_t length) {
    unsigned width = 0, height = 0;
    char error[JMSG_LENGTH_MAX + 32] = {0};
    unsigned char* rgb =
        decodeJpegRgb(data, static_cast<unsigned long>(length), &width, &height, error, sizeof error);
    if (!rgb) {
        CCLog("CCImage: bad JPEG: %s", error);
        return false;
    }
    // The pixels are copied into the vector, and the decoder's buffer, which came from malloc, is
    // then released with free.
    m_data.assign(rgb, rgb + std::size_t(width) * height * 3);
    std::free(rgb);
    m_nWidth = width;
    m_nHeight = height;
    m_nBitsPerComponent = 8;
    m_bHasAlpha = false;
    m_bPreMulti = false;
    return true;
}

NS_CC_END
