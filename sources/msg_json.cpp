/*
 * Converts frames of the server link between msg_json objects and bytes, one byte at a time, so
 * the host's byte order does not matter. Reading sizes the body from len, while writing sizes the
 * output from body, so code that changes body after construction must also update len.
 */
#include "sources/msg_json.h"

#include <cstring>

namespace {

void putLe16(unsigned char* p, int16_t v) {
    // Going through the unsigned type gives well-defined bits: -2 becomes 0xFFFE and is stored as
    // FE FF.
    const auto u = static_cast<uint16_t>(v);
    p[0] = static_cast<unsigned char>(u & 0xFF);
    p[1] = static_cast<unsigned char>(u >> 8);
}

void putLe32(unsigned char* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((u >> (8 * i)) & 0xFF);
}

int16_t getLe16(const unsigned char* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

int32_t getLe32(const unsigned char* p) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

}  // namespace

msg_json::msg_json(int type_, std::string body_)
    : len(static_cast<int16_t>(static_cast<uint16_t>(kHeaderSize + body_.size()))),
      type(static_cast<int16_t>(static_cast<uint16_t>(type_))),
      body(std::move(body_)) {}

int16_t msg_json::peekLength(const unsigned char* bytes) {
    return getLe16(bytes);
}

msg_json msg_json::fromFrame(const unsigned char* frame) {
    msg_json m;
    m.len = getLe16(frame);
    m.type = getLe16(frame + 2);
    m.nid = getLe32(frame + 4);
    m.pid = getLe32(frame + 8);
    // A len of 12 or less, negative values included, leaves the body empty and keeps the
    // subtraction below from going negative.
    if (m.len > kHeaderSize)
        m.body.assign(reinterpret_cast<const char*>(frame + kHeaderSize), m.len - kHeaderSize);
    return m;
}

size_t msg_json::writeTo(unsigned char* out) const {
    putLe16(out, len);
    putLe16(out + 2, type);
    putLe32(out + 4, nid);
    putLe32(out + 8, pid);
    if (!body.empty()) std::memcpy(out + kHeaderSize, body.data(), body.size());
    return frameSize();
}

std::string msg_json::toBytes() const {
    std::string out(frameSize(), '\0');
    writeTo(reinterpret_cast<unsigned char*>(out.data()));
    return out;
}
