#include "sources/MsgEncodeHelper.h"

#include <qz/BuildSettings.h>

#include <algorithm>
#include <cstdint>

namespace {

namespace s = qz::settings;

constexpr int kKeySpan = 30;
static_assert(sizeof(s::kMsgKeyTable) >= kKeySpan, "the unscrambler key table needs at least 30 bytes");
static_assert(s::kMsgDivisor > 0, "the unscrambler divisor must be positive");

// 32-bit signed arithmetic that wraps instead of overflowing, as the server's build does.
int32_t wrapMulAdd(int32_t v, int32_t mul, int32_t add) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) * static_cast<uint32_t>(mul) +
                                static_cast<uint32_t>(add));
}

}  // namespace

std::string MsgEncodeHelper::decode(const std::string& data, int len) {
    const size_t n = len <= 0 ? 0 : std::min(static_cast<size_t>(len), data.size());
    std::string out(n, '\0');
    int32_t state = s::kMsgSeed;
    for (size_t i = 0; i < n; ++i) {
        // With positive settings the index lies in 0..29; a wrapped state could make it negative, and the
        // key table is never read outside its first 30 bytes.
        int32_t index = wrapMulAdd(state, s::kMsgIndexMul, s::kMsgIndexAdd) % kKeySpan;
        if (index < 0) index += kKeySpan;
        out[i] = static_cast<char>(static_cast<unsigned char>(data[i]) ^ s::kMsgKeyTable[index]);
        state = wrapMulAdd(state, s::kMsgStateMul, s::kMsgStateAdd);
        if (state > s::kMsgThreshold) state /= s::kMsgDivisor;
    }
    return out;
}
