#pragma once
// The cipher of enciphered scripts and resources: a short tag, then XXTEA (corrected block TEA) over the
// plain bytes zero-padded to whole words and followed by one little-endian word holding the plain length.
//
// Header-only on purpose: the engine's own file reader deciphers tagged resources too and sits below the
// script layer, so it must be able to use this without linking it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace qz::lua {

class ScriptCipher {
  public:
    static constexpr uint32_t kDelta = 0x9E3779B9u;
    // The length word is 32 bits; the framed size must also fit.
    static constexpr size_t kMaxPlainLength = 0xFFFFFFFFu - 8;

    ScriptCipher() = default;
    // The key is zero-padded (or cut) to 16 bytes. An empty key or sign leaves the cipher disabled.
    ScriptCipher(std::string_view key, std::string_view sign) { configure(key, sign); }

    void configure(std::string_view key, std::string_view sign) {
        sign_.assign(sign);
        enabled_ = !key.empty() && !sign.empty();
        uint8_t padded[16] = {};
        std::memcpy(padded, key.data(), key.size() < 16 ? key.size() : 16);
        for (int i = 0; i < 4; ++i) key_[i] = load(padded + 4 * i);
    }

    bool enabled() const { return enabled_; }
    const std::string& sign() const { return sign_; }

    bool isTagged(const void* data, size_t length) const {
        return enabled_ && length >= sign_.size() && std::memcmp(data, sign_.data(), sign_.size()) == 0;
    }

    // Tag + ciphertext of `plain`; nullopt when disabled or too long to frame.
    std::optional<std::string> encipher(std::string_view plain) const {
        if (!enabled_) return std::nullopt;
        auto body = encrypt(plain, key_);
        if (!body) return std::nullopt;
        return sign_ + *body;
    }

    // Plain bytes of tagged data; nullopt when it is not tagged or does not decipher.
    std::optional<std::string> decipher(const void* data, size_t length) const {
        if (!isTagged(data, length)) return std::nullopt;
        const char* p = static_cast<const char*>(data) + sign_.size();
        return decrypt(std::string_view(p, length - sign_.size()), key_);
    }

    // The bare block cipher with framing, for tests and tools.
    static std::optional<std::string> encrypt(std::string_view plain, const uint32_t key[4]) {
        if (plain.size() > kMaxPlainLength) return std::nullopt;
        size_t n = (plain.size() + 3) / 4 + 1;
        std::string out(n * 4, '\0');
        std::memcpy(out.data(), plain.data(), plain.size());
        store(reinterpret_cast<uint8_t*>(out.data()) + (n - 1) * 4, static_cast<uint32_t>(plain.size()));
        transform(out, key, true);
        return out;
    }

    static std::optional<std::string> decrypt(std::string_view cipher, const uint32_t key[4]) {
        // The encipherer only ever writes whole words, at least the length word.
        if (cipher.size() < 4 || cipher.size() % 4 != 0) return std::nullopt;
        std::string words(cipher);
        transform(words, key, false);
        size_t n = words.size() / 4;
        uint64_t length = load(reinterpret_cast<const uint8_t*>(words.data()) + (n - 1) * 4);
        // The plain bytes fill 4n-7 .. 4n-4 bytes of the n words (the last word being the length).
        uint64_t high = 4 * uint64_t(n) - 4;
        uint64_t low = high >= 3 ? high - 3 : 0;
        if (length < low || length > high) return std::nullopt;
        words.resize(static_cast<size_t>(length));
        return words;
    }

    // The raw block cipher in place over whole words (no framing), for tests and tools.
    static void encryptWords(std::string& words, const uint32_t key[4]) { transform(words, key, true); }
    static void decryptWords(std::string& words, const uint32_t key[4]) { transform(words, key, false); }
    const uint32_t* keyWords() const { return key_; }

  private:
    static uint32_t load(const uint8_t* p) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    static void store(uint8_t* p, uint32_t v) {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        p[3] = uint8_t(v >> 24);
    }

    // In place over whole little-endian words. A single word is left as it is: the block cipher needs two.
    static void transform(std::string& buffer, const uint32_t k[4], bool forward) {
        size_t n = buffer.size() / 4;
        if (n < 2) return;
        auto* bytes = reinterpret_cast<uint8_t*>(buffer.data());
        auto word = [&](size_t i) { return load(bytes + 4 * i); };
        auto set = [&](size_t i, uint32_t v) { store(bytes + 4 * i, v); };
        auto mx = [&](uint32_t y, uint32_t z, uint32_t sum, size_t p, uint32_t e) {
            return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
        };
        uint32_t rounds = 6 + 52 / static_cast<uint32_t>(n);
        if (forward) {
            uint32_t sum = 0, z = word(n - 1), y;
            while (rounds-- > 0) {
                sum += kDelta;
                uint32_t e = (sum >> 2) & 3;
                size_t p = 0;
                for (; p < n - 1; ++p) {
                    y = word(p + 1);
                    z = word(p) + mx(y, z, sum, p, e);
                    set(p, z);
                }
                y = word(0);
                z = word(n - 1) + mx(y, z, sum, p, e);
                set(n - 1, z);
            }
        } else {
            uint32_t sum = rounds * kDelta, y = word(0), z;
            while (rounds-- > 0) {
                uint32_t e = (sum >> 2) & 3;
                size_t p = n - 1;
                for (; p > 0; --p) {
                    z = word(p - 1);
                    y = word(p) - mx(y, z, sum, p, e);
                    set(p, y);
                }
                z = word(n - 1);
                y = word(0) - mx(y, z, sum, p, e);
                set(0, y);
                sum -= kDelta;
            }
        }
    }

    bool enabled_ = false;
    std::string sign_;
    uint32_t key_[4] = {};
};

}  // namespace qz::lua
