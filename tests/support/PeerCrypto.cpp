/*
 * Builds the peers' MD5, AES, Base64 and key-format helpers on OpenSSL's EVP layer. Encryption and
 * decryption both go through cbc, which derives key and IV afresh from the text s that travels
 * with each message, so both sides need only s to agree. Ciphertext crosses this interface as
 * hexadecimal and the zero fill is handled outside OpenSSL. Decoders report bad input as nullopt,
 * while encryptHex reports a cipher failure as an empty string. No state is kept between calls.
 */
#include "tests/support/PeerCrypto.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace qz::test::peercrypto {

namespace {

std::string hex(const unsigned char* data, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// Text longer than 16 bytes is cut and shorter text is filled with zeros, so the cipher gets a
// full block whatever the length.
void field16(const std::string& text, unsigned char out[16]) {
    for (int i = 0; i < 16; ++i) out[i] = i < static_cast<int>(text.size()) ? static_cast<unsigned char>(text[i]) : 0;
}

// Padding is switched off, so the input length must be a multiple of 16; otherwise the final step
// fails and the result is nullopt.
std::optional<std::string> cbc(const std::string& in, const std::string& s, bool encrypt) {
    unsigned char key[16], iv[16];
    field16(paramKey(s), key);
    field16(paramIv(s), iv);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        return std::nullopt;
    std::string out(in.size() + 16, '\0');
    int n = 0, m = 0;
    if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                         reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + n, &m) != 1)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(n + m));
    return out;
}

}  // namespace

std::string md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_md5(), nullptr);
    return hex(digest, n);
}

// Taking every second of the 32 digits leaves 16 characters, used as they stand as the AES-128
// key. For "abc" the digest 900150983cd24fb0d6963f7d28e17f72 gives "0108c2f066fd81f2".
std::string paramKey(const std::string& s) {
    const std::string h = md5Hex(s);
    std::string key;
    for (std::size_t i = 1; i < h.size(); i += 2) key += h[i];
    return key;
}

std::string paramIv(const std::string& s) {
    const std::string key = paramKey(s);
    return std::string(key.rbegin(), key.rend());
}

std::string encryptHex(const std::string& plain, const std::string& s) {
    std::string padded = plain;
    // A 5-byte text gains 11 zeros and a 16-byte text gains a whole block of 16, so even an empty
    // text encrypts to one block.
    padded.append(16 - plain.size() % 16, '\0');
    const auto out = cbc(padded, s, true);
    return out ? hex(reinterpret_cast<const unsigned char*>(out->data()), out->size()) : std::string();
}

std::optional<std::string> decryptHex(const std::string& hexText, const std::string& s) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hexText.size(); i += 2) {
        const std::string pair = hexText.substr(i, 2);
        // The digits are checked first because std::stoi throws on a pair with no digits and would
        // accept a pair such as "1g" by stopping early.
        if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
        bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
    }
    if (bytes.empty() || bytes.size() % 16 != 0) return std::nullopt;
    auto plain = cbc(bytes, s, false);
    if (!plain) return std::nullopt;
    // Zeros are dropped wherever they stand, so a plain text that itself holds zero bytes does not
    // survive the round trip.
    std::string out;
    for (const char c : *plain)
        if (c != '\0') out += c;
    return out;
}

std::string base64(const std::string& bytes) {
    // EVP_EncodeBlock also writes a closing NUL, hence the extra byte: 5 bytes need 4 * 2 + 1 = 9,
    // and the resize then leaves 8.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

std::optional<std::string> unbase64(const std::string& text) {
    std::string s;
    for (char c : text)
        if (c != '\r' && c != '\n') s += c;
    if (s.size() % 4 != 0) return std::nullopt;
    std::string out(s.size() / 4 * 3 + 1, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
    if (n < 0) return std::nullopt;
    std::size_t length = static_cast<std::size_t>(n);
    // EVP_DecodeBlock counts the padding as zero bytes.
    if (!s.empty() && s.back() == '=') --length;
    // "QQ==" decodes to a count of 3; the two padding marks bring it down to the 1 real byte.
    if (s.size() > 1 && s[s.size() - 2] == '=') --length;
    out.resize(length);
    return out;
}

std::optional<std::string> rsaPublicKeyBase64FromPem(const std::string& pem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    if (!in) return std::nullopt;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(in.get(), nullptr, nullptr, nullptr),
                                                            EVP_PKEY_free);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return std::nullopt;
    // A null pointer makes i2d_PUBKEY allocate the buffer itself, which is why it is released with
    // OPENSSL_free after the copy.
    unsigned char* der = nullptr;
    const int n = i2d_PUBKEY(key.get(), &der);
    if (n <= 0) return std::nullopt;
    std::string bytes(reinterpret_cast<char*>(der), static_cast<std::size_t>(n));
    OPENSSL_free(der);
    return base64(bytes);
}

}  // namespace qz::test::peercrypto
