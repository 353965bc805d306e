/*
 * Wraps AES-128-CBC so that callers pass and receive hexadecimal text. Encrypting zero-fills the
 * text, ciphers it and writes hex; decrypting parses the hex, deciphers whole blocks and, in
 * AES128Decrypt, strips the zeros. Both directions shape key and IV through field16, so the same
 * texts give the same cipher input.
 */
#include "orvel/libs/AES128Hex.h"

#include <algorithm>

#include "runtime/foundation/Crypto.h"
#include "runtime/foundation/JsonValue.h"

namespace {
constexpr std::size_t kBlock = 16;

std::string field16(std::string_view text) {
    std::string field(kBlock, '\0');
    std::copy_n(text.begin(), std::min(text.size(), kBlock), field.begin());
    return field;
}

int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<std::string> AES128Hex::AES128Encrypt(std::string_view text, std::string_view key,
                                                    std::string_view iv) {
    std::string plain(text);
    // The fill is explicit because the cipher runs without padding: 5 bytes get 11 zeros, and 16
    // bytes get 16 more.
    plain.append(kBlock - plain.size() % kBlock, '\0');
    auto cipher = Crypto::aes128CbcEncrypt(field16(key), field16(iv), plain, Crypto::Padding::None);
    if (!cipher) return std::nullopt;
    return Crypto::hex(*cipher);
}

std::optional<std::string> AES128Hex::AES128DecryptData(std::string_view hex, std::string_view key,
                                                        std::string_view iv) {
    auto data = stringToHexData(hex);
    // Empty text passes this test, since 0 bytes are a multiple of 16.
    if (!data || data->size() % kBlock != 0) return std::nullopt;
    return Crypto::aes128CbcDecrypt(field16(key), field16(iv), *data, Crypto::Padding::None);
}

std::optional<std::string> AES128Hex::AES128Decrypt(std::string_view hex, std::string_view key,
                                                    std::string_view iv) {
    auto plain = AES128DecryptData(hex, key, iv);
    if (!plain) return std::nullopt;
    if (!qz::json::isValidUtf8(*plain)) return std::string();
    // Zero bytes inside the text go as well as the fill; AES128DecryptData keeps them.
    std::erase(*plain, '\0');
    return plain;
}

std::string AES128Hex::hexStringFromData(std::string_view bytes) {
    return Crypto::hex(bytes);
}

std::optional<std::string> AES128Hex::stringToHexData(std::string_view hex) {
    // Checking first means digit() cannot return -1 in the loop, and a bad odd last character
    // still refuses the text.
    if (!std::all_of(hex.begin(), hex.end(), [](char c) { return digit(c) >= 0; })) return std::nullopt;
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    // "4a6" gives the single byte 0x4a.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(digit(hex[i]) << 4 | digit(hex[i + 1])));
    return bytes;
}

std::string AES128Hex::dataToHexString(std::string_view bytes) {
    return Crypto::hex(bytes);
}

std::optional<std::string> AES128Hex::stringFromHexString(std::string_view hex) {
    auto bytes = stringToHexData(hex);
    if (!bytes || !qz::json::isValidUtf8(*bytes)) return std::nullopt;
    return bytes;
}
