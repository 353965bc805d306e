#pragma once

#include <optional>
#include <string>

// Triple DES (three keys, CBC, PKCS#7) over texts, Base64 text outside, under the build's key and IV settings.
// Stateless, safe from any thread.
class KDES3Util {
  public:
    // "" when the cipher fails.
    static std::string encrypt(const std::string& text);
    // Nothing when the text is no Base64, the cipher fails (wrong key, bad padding) or the result is no UTF-8.
    static std::optional<std::string> decrypt(const std::string& base64);
};
