#pragma once

#include <memory>

#include "runtime/engine/ccMacros.h"

NS_CC_BEGIN

enum {
    TGA_OK,
    TGA_ERROR_FILE_OPEN,
    TGA_ERROR_READING_FILE,
    TGA_ERROR_INDEXED_COLOR,
    TGA_ERROR_MEMORY,
    TGA_ERROR_COMPRESSED_FILE,
};

// A TGA image: true colour (24 or 32 bits, bytes as RGB(A)) or grey (8 bits), plain or run-length encoded.
struct tImageTGA {
    int status = TGA_ERROR_READING_FILE;
    unsigned char type = 0, pixelDepth = 0;
    unsigned short width = 0, height = 0;
    // width x height x pixelDepth/8 bytes when status is TGA_OK, else empty.
    std::unique_ptr<unsigned char[]> imageData;
    // The first row is the top one.
    bool flipped = false;
};

// The file read through the resource reader (it may be enciphered). Null when nothing could be read;
// otherwise the status tells whether the image is whole.
std::unique_ptr<tImageTGA> tgaLoad(const char* filename);
// The same for bytes in memory (`status` is never TGA_ERROR_FILE_OPEN here).
std::unique_ptr<tImageTGA> tgaLoadBuffer(const unsigned char* data, unsigned long length);

NS_CC_END
