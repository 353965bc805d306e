#pragma once

#include <optional>
#include <string>

// The platform peers' own crypto, straight over OpenSSL: they never use the code under test.
namespace qz::test::peercrypto {

// Lower-case hexadecimal MD5 of the bytes.
std::string md5Hex(const std::string& bytes);

// The parameter cipher's key of s: the digits at odd positions of md5Hex(s); the IV is the key reversed.
std::string paramKey(const std::string& s);
std::string paramIv(const std::string& s);

// AES-128-CBC with a zero fill of 1 to 16 bytes, lower-case hexadecimal; the reverse drops every zero byte.
std::string encryptHex(const std::string& plain, const std::string& s);
std::optional<std::string> decryptHex(const std::string& hex, const std::string& s);

// Standard Base64 with padding, one line; the reverse skips CR and LF and gives nothing for anything else out of
// place.
std::string base64(const std::string& bytes);
std::optional<std::string> unbase64(const std::string& text);

// The Base64 (one line) of the DER SubjectPublicKeyInfo of the one RSA public key in a PEM text; nothing when the
// text holds no such key.
std::optional<std::string> rsaPublicKeyBase64FromPem(const std::string& pem);

}  // namespace qz::test::peercrypto
