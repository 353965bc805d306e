#pragma once

#include <string>

// Triple DES (three keys, CBC, PKCS#7) with Base64 text outside, under the legacy IV setting. Only read to open
// remembered accounts that earlier installs wrote; that is why its IV and key rule must not change. Stateless,
// safe from any thread.
class KDESBase64 {
  public:
    enum Operation : int { kEncrypt = 0, kDecrypt = 1 };

    // kEncrypt: Base64 text of the cipher text of the text's bytes. kDecrypt: the bytes deciphered from the
    // Base64 text. The key is the first 24 bytes of the key text, zero-filled when shorter. "" whenever the
    // Base64 does not read, the cipher fails or the operation is unknown; a decrypted text that is no UTF-8 is
    // "" too.
    static std::string TripleDES(const std::string& text, int encryptOrDecrypt, const std::string& key);
};
