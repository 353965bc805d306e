#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Digests, ciphers, signatures, Base64 and random draws over the system crypto library. Byte buffers are
// std::string. A failure of the library gives no result (nullopt or an empty digest), never partial output.
// Safe from any thread.
class Crypto {
  public:
    // --- digests ---
    static std::string md5(std::string_view bytes);  // 16 raw bytes
    static std::string md5Hex(std::string_view bytes);
    // The platform's "MD5 text": 32 lower-case hexadecimal digits of the MD5 of the text up to its first zero
    // byte.
    static std::string md5Text(std::string_view text);
    static std::string sha1(std::string_view bytes);  // 20 raw bytes
    static std::string sha1Hex(std::string_view bytes);
    // Lower-case hexadecimal, two digits a byte.
    static std::string hex(std::string_view bytes);

    // --- ciphers, CBC mode; keys and IVs of exactly the cipher's sizes, else nullopt ---
    enum class Padding { None, PKCS7 };
    // Unpadded input must be a whole number of blocks.
    static std::optional<std::string> aes128CbcEncrypt(std::string_view key16, std::string_view iv16,
                                                       std::string_view data, Padding padding);
    static std::optional<std::string> aes128CbcDecrypt(std::string_view key16, std::string_view iv16,
                                                       std::string_view data, Padding padding);
    // Three-key triple DES.
    static std::optional<std::string> des3CbcEncrypt(std::string_view key24, std::string_view iv8,
                                                     std::string_view data, Padding padding);
    static std::optional<std::string> des3CbcDecrypt(std::string_view key24, std::string_view iv8,
                                                     std::string_view data, Padding padding);

    // RSASSA-PKCS1-v1_5 with SHA-1 under an RSA key in DER SubjectPublicKeyInfo form. False for a bad
    // signature, a key that does not read (or is no RSA key) and any library failure.
    static bool rsaSha1Verify(std::string_view publicKeyDer, std::string_view message, std::string_view signature);
    // The signature rsaSha1Verify checks, under an RSA private key in PEM form (PKCS #8 or the traditional RSA
    // form, unencrypted). None for a text that is not exactly one such key (or no RSA key) and any library
    // failure. The key text is the caller's to hold and wipe; nothing of it is kept or logged.
    static std::optional<std::string> rsaSha1Sign(std::string_view privateKeyPem, std::string_view message);

    // --- Base64, standard alphabet with padding ---
    // With lineLength > 0, lines of that many characters joined by CR LF, no break after the last.
    static std::string base64Encode(std::string_view bytes, std::size_t lineLength = 0);
    // Skips CR and LF only; any other character out of place gives nullopt.
    static std::optional<std::string> base64Decode(std::string_view text);

    // --- random draws: from the system's generator, or the test source ---
    static std::string randomBytes(std::size_t count);
    static std::uint32_t random32();
    // Uniform in [0, bound); bound 0 gives 0. Draws that would bias the result are rejected and redrawn.
    static std::uint32_t randomBelow(std::uint32_t bound);
    // n characters drawn uniformly from "0" to "9" and "a" to "z"; "" when n <= 0.
    static std::string randomAlnum36(int n);
    // A random (version 4) UUID in its 36-character upper-case form.
    static std::string uuidString();

    // Tests: every draw then comes from `source` (filling the buffer it is given); an empty one restores the
    // system's generator. seededSource gives a repeatable source.
    using RandomSource = std::function<void(unsigned char* out, std::size_t count)>;
    static void setRandomSource(RandomSource source);
    static RandomSource seededSource(std::uint64_t seed);
};
