/*
 * Enciphers and deciphers bytes under a key derived from the current key text at each call. The
 * text is copied under the lock, so a key change during a call takes effect from the next one.
 */
#include "orvel/Class/Public/EncryptCommon/KCipher.h"

#include <string_view>

#include "runtime/foundation/Crypto.h"

namespace {
// The explicit length is needed because a view built from the pointer alone would end at the first
// zero byte.
constexpr std::string_view kZeroIv("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16);
}

std::string KCipher::cipherKey() const {
    std::lock_guard lock(mutex_);
    return cipherKey_;
}

void KCipher::setCipherKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    cipherKey_ = key;
}

std::string KCipher::md5(const std::string& text) {
    return Crypto::md5(std::string_view(text.c_str()));
}

std::optional<std::string> KCipher::encrypt(const std::string& data) const {
    const std::string key = md5(cipherKey());
    if (key.size() != 16) return std::nullopt;
    return Crypto::aes128CbcEncrypt(key, kZeroIv, data, Crypto::Padding::PKCS7);
}

std::optional<std::string> KCipher::decrypt(const std::string& data) const {
    const std::string key = md5(cipherKey());
    if (key.size() != 16) return std::nullopt;
    return Crypto::aes128CbcDecrypt(key, kZeroIv, data, Crypto::Padding::PKCS7);
}
