#pragma once

#include <memory>

#include "runtime/engine/ccMacros.h"

NS_CC_BEGIN

// Compressed resource files. Every result buffer follows the reader's convention (length plus one zero
// byte, owned by the caller through the unique_ptr). Lengths are -1 on failure, with `out` left empty.
class ZipUtils {
  public:
    // Inflated sizes above this are refused, whatever a header claims.
    static constexpr unsigned long kMaxInflatedLength = 128ul << 20;

    // A CCZ file ("CCZ!", zlib, version at most 2), read through the resource reader (it may be
    // enciphered). Its declared length must match what inflates.
    static int ccInflateCCZFile(const char* path, std::unique_ptr<unsigned char[]>* out);
    static int ccInflateCCZBuffer(const unsigned char* data, unsigned long length,
                                  std::unique_ptr<unsigned char[]>* out);
    // A gzip file, read with the file utilities' plain read (never deciphered).
    static int ccInflateGZipFile(const char* path, std::unique_ptr<unsigned char[]>* out);
    // zlib or gzip data (detected from its header).
    static int ccInflateMemory(const unsigned char* data, unsigned long length,
                               std::unique_ptr<unsigned char[]>* out);
};

NS_CC_END
