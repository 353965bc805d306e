#pragma once
// Small resource files built in memory, for the loader tests.

#include <zlib.h>

#include <cstdint>
#include <string>

namespace fixtures {

inline void putBE32(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += char((v >> shift) & 0xFF);
}
inline void putLE32(std::string& s, uint32_t v) {
    for (int shift = 0; shift <= 24; shift += 8) s += char((v >> shift) & 0xFF);
}
inline void putLE64(std::string& s, uint64_t v) {
    putLE32(s, uint32_t(v));
    putLE32(s, uint32_t(v >> 32));
}

inline std::string zlibCompress(const std::string& plain) {
    uLongf n = compressBound(plain.size());
    std::string out(n, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(plain.data()),
             plain.size());
    out.resize(n);
    return out;
}

inline std::string gzipCompress(const std::string& plain) {
    z_stream zs{};
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(plain.size() + 128, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    zs.avail_in = static_cast<uInt>(plain.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

inline std::string pngChunk(const char* type, const std::string& data) {
    std::string chunk;
    putBE32(chunk, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    chunk += body;
    putBE32(chunk, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    return chunk;
}

// A 2 x 1 RGBA picture: one opaque red pixel and one half-transparent green one.
inline std::string png2x1() {
    std::string ihdr;
    putBE32(ihdr, 2);
    putBE32(ihdr, 1);
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA
    std::string row = std::string("\x00", 1) + std::string("\xFF\x00\x00\xFF\x00\xFF\x00\x80", 8);
    return std::string("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", ihdr) +
           pngChunk("IDAT", zlibCompress(row)) + pngChunk("IEND", "");
}

// A PVR version 2 file: 4 x 4 RGBA8888, one level.
inline std::string pvrV2() {
    std::string s;
    putLE32(s, 52);                             // header length
    putLE32(s, 4);                              // height
    putLE32(s, 4);                              // width
    putLE32(s, 0);                              // mipmaps below the top level
    putLE32(s, 0x12);                           // RGBA8888
    putLE32(s, 64);                             // data length
    putLE32(s, 32);                             // bits per pixel
    for (int i = 0; i < 4; ++i) putLE32(s, 0);  // channel masks
    s += "PVR!";
    putLE32(s, 1);  // surfaces
    return s + std::string(64, '\x7F');
}

// A PVR version 3 file: 8 x 2 RGB565, one level, 4 bytes of metadata.
inline std::string pvrV3() {
    std::string s;
    putLE32(s, 0x03525650u);
    putLE32(s, 0);
    putLE64(s, 0x0005060500626772ull);
    putLE32(s, 0);  // colour space
    putLE32(s, 0);  // channel type
    putLE32(s, 2);  // height
    putLE32(s, 8);  // width
    putLE32(s, 1);  // depth
    putLE32(s, 1);  // surfaces
    putLE32(s, 1);  // faces
    putLE32(s, 1);  // mipmaps
    putLE32(s, 4);  // metadata length
    return s + "meta" + std::string(8 * 2 * 2, '\x11');
}

inline std::string ccz(const std::string& plain) {
    std::string s = "CCZ!";
    s += std::string("\x00\x00\x00\x02", 4);  // zlib, version 2
    putBE32(s, 0);
    putBE32(s, static_cast<uint32_t>(plain.size()));
    return s + zlibCompress(plain);
}

// A 2 x 2 true-colour TGA, 24 bits, run-length encoded: a run of three blue pixels, then one raw white.
inline std::string tgaRle() {
    std::string s(18, '\0');
    s[2] = 10;
    s[12] = 2;
    s[14] = 2;
    s[16] = 24;
    s[17] = 0x20;                             // top row first
    s += std::string("\x82\xFF\x00\x00", 4);  // run of 3, BGR blue
    s += std::string("\x00\xFF\xFF\xFF", 4);  // 1 raw pixel, white
    return s;
}

inline std::string plist() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//x//DTD PLIST 1.0//EN\" "
           "\"http://example.invalid/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>\n"
           "  <key>name</key><string>a &amp; b &#x4E2D;</string>\n"
           "  <key>count</key><integer> 3 </integer>\n"
           "  <key>on</key><true/>\n"
           "  <key>frames</key><array><string>f1</string><dict><key>x</key><real>1.5</real></dict></array>\n"
           "  <key></key><false/>\n"
           "</dict></plist>\n";
}

}  // namespace fixtures
