#include "orvel/Class/Public/EncryptCommon/KDESBase64.h"

#include <optional>

#include "qz/BuildSettings.h"
#include "runtime/foundation/Crypto.h"
#include "runtime/foundation/JsonValue.h"

static_assert(sizeof(qz::settings::kLegacyDes3Iv) - 1 == 8, "QZ_LEGACY_3DES_IV must be 8 bytes");

std::string KDESBase64::TripleDES(const std::string& text, int encryptOrDecrypt, const std::string& key) {
    // A key text shorter than 24 bytes is zero-filled; a legacy record written under other fill bytes does not
    // open, and the caller skips it.
    std::string key24 = key.substr(0, 24);
    key24.resize(24, '\0');
    const std::string_view iv(qz::settings::kLegacyDes3Iv, 8);

    if (encryptOrDecrypt == kEncrypt) {
        auto out = Crypto::des3CbcEncrypt(key24, iv, text, Crypto::Padding::PKCS7);
        return out ? Crypto::base64Encode(*out) : std::string();
    }
    if (encryptOrDecrypt != kDecrypt) return {};
    auto bytes = Crypto::base64Decode(text);
    if (!bytes) return {};
    auto out = Crypto::des3CbcDecrypt(key24, iv, *bytes, Crypto::Padding::PKCS7);
    if (!out || !qz::json::isValidUtf8(*out)) return {};
    return *out;
}
