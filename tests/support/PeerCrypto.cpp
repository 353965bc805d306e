#include "tests/support/PeerCrypto.h"

#include <openssl/evp.h>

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

void field16(const std::string& text, unsigned char out[16]) {
    for (int i = 0; i < 16; ++i) out[i] = i < static_cast<int>(text.size()) ? static_cast<unsigned char>(text[i]) : 0;
}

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
    padded.append(16 - plain.size() % 16, '\0');
    const auto out = cbc(padded, s, true);
    return out ? hex(reinterpret_cast<const unsigned char*>(out->data()), out->size()) : std::string();
}

std::optional<std::string> decryptHex(const std::string& hexText, const std::string& s) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hexText.size(); i += 2) {
        const std::string pair = hexText.substr(i, 2);
        if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
        bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
    }
    if (bytes.empty() || bytes.size() % 16 != 0) return std::nullopt;
    auto plain = cbc(bytes, s, false);
    if (!plain) return std::nullopt;
    std::string out;
    for (const char c : *plain)
        if (c != '\0') out += c;
    return out;
}

}  // namespace qz::test::peercrypto
