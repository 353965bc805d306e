#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

// AES-128 (CBC, zero IV, PKCS#7) over bytes under the MD5 digest of a key text. The key may be changed from any
// thread while another one enciphers.
class KCipher {
  public:
    explicit KCipher(std::string key = "") : cipherKey_(std::move(key)) {}
    // initWithKey:
    static std::shared_ptr<KCipher> initWithKey(const std::string& key) { return std::make_shared<KCipher>(key); }

    std::string cipherKey() const;
    void setCipherKey(const std::string& key);

    // Nothing on any failure of the cipher.
    std::optional<std::string> encrypt(const std::string& data) const;
    std::optional<std::string> decrypt(const std::string& data) const;

    // The 16 raw bytes of the MD5 digest of the text up to its first zero byte.
    static std::string md5(const std::string& text);

  private:
    mutable std::mutex mutex_;
    std::string cipherKey_;
};
