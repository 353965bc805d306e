/*
 * Wraps the cipher and Base64 in opposite orders: encrypt enciphers and then encodes, decrypt
 * decodes and then deciphers.
 */
#include "orvel/Class/Public/EncryptCommon/KDES3Util.h"

#include <string_view>

#include "qz/BuildSettings.h"
#include "runtime/foundation/Crypto.h"
#include "runtime/foundation/JsonValue.h"

// sizeof counts the closing zero byte of the literal, hence the subtraction.
static_assert(sizeof(qz::settings::kDes3UtilKey) - 1 == 24, "QZ_DES3UTIL_KEY must be 24 bytes");
static_assert(sizeof(qz::settings::kDes3UtilIv) - 1 == 8, "QZ_DES3UTIL_IV must be 8 bytes");

namespace {
constexpr std::string_view kKey(qz::settings::kDes3UtilKey, 24);
constexpr std::string_view kIv(qz::settings::kDes3UtilIv, 8);
}  // namespace

std::string KDES3Util::encrypt(const std::string& text) {
    auto out = Crypto::des3CbcEncrypt(kKey, kIv, text, Crypto::Padding::PKCS7);
    return out ? Crypto::base64Encode(*out) : std::string();
}

std::optional<std::string> KDES3Util::decrypt(const std::string& base64) {
    auto bytes = Crypto::base64Decode(base64);
    if (!bytes) return std::nullopt;
    auto out = Crypto::des3CbcDecrypt(kKey, kIv, *bytes, Crypto::Padding::PKCS7);
    // A wrong key can leave valid padding by chance; the UTF-8 check rejects most of those
    // results.
    if (!out || !qz::json::isValidUtf8(*out)) return std::nullopt;
    return out;
}
