/*
 * Inflates CCZ, gzip and zlib data into buffers the caller owns. The file functions load the bytes
 * and pass them to the memory functions: ccInflateCCZBuffer takes the size from the CCZ header and
 * inflates in one step, while ccInflateMemory does not know the size beforehand and collects its
 * output chunk by chunk. Once `out` is known to be non-null, failures go through fail, which
 * empties it, so an older result does not survive a failed call.
 */
#include "engine-additions/ZipUtils.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "engine-additions/WqHelperFunc.h"
#include "runtime/engine/CCFileUtils.h"

NS_CC_BEGIN

namespace {

constexpr size_t kCCZHeaderLength = 16;

uint32_t bigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
uint16_t bigEndian16(const unsigned char* p) {
    return uint16_t(p[0] << 8 | p[1]);
}

int fail(std::unique_ptr<unsigned char[]>* out) {
    out->reset();
    return -1;
}

}  // namespace

int ZipUtils::ccInflateCCZBuffer(const unsigned char* data, unsigned long length,
                                 std::unique_ptr<unsigned char[]>* out) {
    if (!out) return -1;
    if (!data || length < kCCZHeaderLength || std::memcmp(data, "CCZ!", 4) != 0) return fail(out);
    uint16_t compression = bigEndian16(data + 4);
    uint16_t version = bigEndian16(data + 6);
    uint32_t declared = bigEndian32(data + 12);
    // The upper limit, 134217728 bytes, also keeps declared + 1 from wrapping and lets the length
    // fit the int result.
    if (compression != 0 || version > 2 || declared == 0 || declared > kMaxInflatedLength) return fail(out);

    std::unique_ptr<unsigned char[]> buffer(new unsigned char[declared + 1]);
    uLongf inflated = declared;
    int rc = uncompress(buffer.get(), &inflated, data + kCCZHeaderLength, length - kCCZHeaderLength);
    // uncompress also succeeds when the stream is shorter than the buffer, so the length is
    // compared too: a header declaring 100 bytes over a stream of 90 fails.
    if (rc != Z_OK || inflated != declared) return fail(out);
    buffer[declared] = 0;
    *out = std::move(buffer);
    return static_cast<int>(declared);
}

int ZipUtils::ccInflateCCZFile(const char* path, std::unique_ptr<unsigned char[]>* out) {
    if (!out) return -1;
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data = WqHelperFunc::getFileData(path, "rb", &size);
    if (!data) return fail(out);
    return ccInflateCCZBuffer(data.get(), size, out);
}

int ZipUtils::ccInflateGZipFile(const char* path, std::unique_ptr<unsigned char[]>* out) {
    if (!out) return -1;
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data = CCFileUtils::sharedFileUtils()->getFileData(path, "rb", &size);
    // ccInflateMemory would accept zlib data as well, so the two gzip signature bytes are tested
    // here.
    if (!data || size < 2 || data[0] != 0x1F || data[1] != 0x8B) return fail(out);
    return ccInflateMemory(data.get(), size, out);
}

int ZipUtils::ccInflateMemory(const unsigned char* data, unsigned long length,
                              std::unique_ptr<unsigned char[]>* out) {
    if (!out) return -1;
    // zlib counts its input in an unsigned int, so a longer length would be cut by the cast below.
    if (!data || length == 0 || length > 0xFFFFFFFFul) return fail(out);
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return fail(out);  // 32: zlib or gzip header
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(length);
    std::vector<unsigned char> inflated;
    unsigned char chunk[16384];
    int rc;
    do {
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        inflated.insert(inflated.end(), chunk, chunk + (sizeof chunk - zs.avail_out));
        // Tested after each chunk, so the collected output passes the limit by at most one chunk
        // before the loop stops.
        if (inflated.size() > kMaxInflatedLength) {
            rc = Z_MEM_ERROR;
            break;
        }
        // No progress with input left means the stream is cut short.
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
            rc = Z_DATA_ERROR;
            break;
        }
    } while (rc != Z_STREAM_END);
    // Every way out of the loop comes through here, so zlib's state is released on failure too; rc
    // keeps the outcome.
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) return fail(out);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[inflated.size() + 1]);
    if (!inflated.empty()) std::memcpy(buffer.get(), inflated.data(), inflated.size());
    buffer[inflated.size()] = 0;
    *out = std::move(buffer);
    return static_cast<int>(inflated.size());
}

NS_CC_END
