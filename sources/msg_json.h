#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One frame of the server link: a 12-byte little-endian header (len, type, nid, pid) and the body.
class msg_json {
  public:
    static constexpr int kHeaderSize = 12;
    static constexpr int kMaxFrameSize = 32767;  // len is a signed 16-bit count

    msg_json() = default;
    // A request: len = 12 + body length (kept in 16 bits); nid and pid 0 until set.
    msg_json(int type, std::string body);
    // A received frame: the header is read from bytes 0..11, the body is bytes 12..len-1.
    // The caller guarantees that `frame` holds at least 12 bytes and at least len bytes.
    static msg_json fromFrame(const unsigned char* frame);

    // Reads the signed 16-bit len of the frame starting at `bytes` (at least 2 bytes).
    static int16_t peekLength(const unsigned char* bytes);

    // Writes the 12-byte header and the body at `out`; returns the bytes written (12 + body length).
    size_t writeTo(unsigned char* out) const;
    std::string toBytes() const;
    size_t frameSize() const { return kHeaderSize + body.size(); }

    int16_t len = kHeaderSize;
    int16_t type = 0;
    int32_t nid = 0;
    int32_t pid = 0;
    std::string body;
};
