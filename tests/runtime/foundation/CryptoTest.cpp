#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "runtime/foundation/Crypto.h"

namespace {

std::string unhex(std::string_view h) {
    std::string out;
    for (size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
    return out;
}

TEST(CryptoTest, DigestKnownAnswers) {
    // RFC 1321 appendix A.5, FIPS 180 examples.
    EXPECT_EQ(Crypto::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Crypto::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Crypto::md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
    EXPECT_EQ(Crypto::md5(std::string("abc")).size(), 16u);
    // The MD5 text stops at the first zero byte.
    EXPECT_EQ(Crypto::md5Text(std::string("abc\0def", 7)), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Crypto::md5Text("\xE4\xB8\xAD"), Crypto::md5Hex("\xE4\xB8\xAD"));
    EXPECT_EQ(Crypto::sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Crypto::sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

TEST(CryptoTest, CipherKnownAnswersAndFailures) {
    using P = Crypto::Padding;
    // SP 800-38A F.2.1, two blocks.
    const std::string key = unhex("2b7e151628aed2a6abf7158809cf4f3c"), iv = unhex("000102030405060708090a0b0c0d0e0f");
    const std::string plain = unhex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    auto enc = Crypto::aes128CbcEncrypt(key, iv, plain, P::None);
    ASSERT_TRUE(enc);
    EXPECT_EQ(Crypto::hex(*enc), "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2");
    EXPECT_EQ(Crypto::aes128CbcDecrypt(key, iv, *enc, P::None), plain);
    // PKCS#7 adds a whole block to a whole-block input and takes it off again.
    auto padded = Crypto::aes128CbcEncrypt(key, iv, plain, P::PKCS7);
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->size(), 48u);
    EXPECT_EQ(Crypto::aes128CbcDecrypt(key, iv, *padded, P::PKCS7), plain);

    // Failures give no output at all.
    EXPECT_FALSE(Crypto::aes128CbcEncrypt(key, iv, "short", P::None));             // not whole blocks
    EXPECT_FALSE(Crypto::aes128CbcDecrypt(key, iv, plain.substr(0, 15), P::None));  // not whole blocks
    EXPECT_FALSE(Crypto::aes128CbcEncrypt(key.substr(0, 15), iv, plain, P::None));  // key size
    EXPECT_FALSE(Crypto::aes128CbcEncrypt(key, iv + "x", plain, P::None));          // IV size
    std::string tampered = *padded;
    tampered.back() ^= 0x5A;
    auto bad = Crypto::aes128CbcDecrypt(key, iv, tampered, P::PKCS7);
    EXPECT_TRUE(!bad || *bad != plain);  // a padding that happens to read well is still no match

    // Triple DES against `openssl enc -des-ede3-cbc`.
    const std::string k3 = unhex("0123456789abcdeffedcba987654321089abcdef01234567"), iv8 = unhex("1234567890abcdef");
    auto des = Crypto::des3CbcEncrypt(k3, iv8, "The quick brown fox jumps", P::PKCS7);
    ASSERT_TRUE(des);
    EXPECT_EQ(Crypto::hex(*des), "c64e358b46fa685a2783f59e8981b90aa69317b82599d94098b24324fe765840");
    EXPECT_EQ(Crypto::des3CbcDecrypt(k3, iv8, *des, P::PKCS7), "The quick brown fox jumps");
    EXPECT_EQ(Crypto::hex(*Crypto::des3CbcEncrypt(k3, iv8, "12345678", P::None)), "88f27f8859a4e204");
    EXPECT_EQ(Crypto::des3CbcEncrypt(k3, iv8, "12345678", P::PKCS7)->size(), 16u);
    EXPECT_FALSE(Crypto::des3CbcEncrypt(k3.substr(0, 16), iv8, "12345678", P::None));
}

struct Key {
    std::string der;
    std::shared_ptr<EVP_PKEY> pkey;
};

Key makeRsaKey() {
    EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{1024});
    Key k{"", std::shared_ptr<EVP_PKEY>(raw, EVP_PKEY_free)};
    unsigned char* der = nullptr;
    int n = i2d_PUBKEY(raw, &der);
    k.der.assign(reinterpret_cast<char*>(der), static_cast<size_t>(n));
    OPENSSL_free(der);
    return k;
}

std::string sign(const Key& key, std::string_view message) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    size_t length = 0;
    EXPECT_EQ(EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, key.pkey.get()), 1);
    EXPECT_EQ(EVP_DigestSign(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size()),
              1);
    std::string sig(length, '\0');
    EXPECT_EQ(EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &length,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size()),
              1);
    sig.resize(length);
    return sig;
}

TEST(CryptoTest, RsaSha1Verify) {
    const Key key = makeRsaKey(), other = makeRsaKey();
    const std::string message = "partner=\"2088\"&out_trade_no=\"1\"&success=\"true\"";
    const std::string sig = sign(key, message);
    EXPECT_TRUE(Crypto::rsaSha1Verify(key.der, message, sig));
    std::string tamperedMessage = message;
    tamperedMessage[3] ^= 1;
    EXPECT_FALSE(Crypto::rsaSha1Verify(key.der, tamperedMessage, sig));
    std::string tamperedSig = sig;
    tamperedSig[10] ^= 1;
    EXPECT_FALSE(Crypto::rsaSha1Verify(key.der, message, tamperedSig));
    EXPECT_FALSE(Crypto::rsaSha1Verify(other.der, message, sig));  // wrong key
    EXPECT_FALSE(Crypto::rsaSha1Verify(key.der.substr(0, key.der.size() - 3), message, sig));  // bad DER
    EXPECT_FALSE(Crypto::rsaSha1Verify(key.der + "x", message, sig));  // trailing bytes
    EXPECT_FALSE(Crypto::rsaSha1Verify("garbage", message, sig));
    EXPECT_FALSE(Crypto::rsaSha1Verify(key.der, message, ""));
    // The key as the platform hands it over: Base64 broken into lines.
    auto der = Crypto::base64Decode(Crypto::base64Encode(key.der, 64));
    ASSERT_TRUE(der);
    EXPECT_TRUE(Crypto::rsaSha1Verify(*der, message, sig));
}

std::string privatePem(const Key& key, bool traditional) {
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
    if (traditional)
        EXPECT_EQ(PEM_write_bio_PrivateKey_traditional(out.get(), key.pkey.get(), nullptr, nullptr, 0, nullptr, nullptr), 1);
    else
        EXPECT_EQ(PEM_write_bio_PrivateKey(out.get(), key.pkey.get(), nullptr, nullptr, 0, nullptr, nullptr), 1);
    char* data = nullptr;
    const long n = BIO_get_mem_data(out.get(), &data);
    return std::string(data, static_cast<size_t>(n));
}

TEST(CryptoTest, RsaSha1SignIsWhatVerifyAndTheLibraryCheck) {
    const Key key = makeRsaKey();
    const std::string message = "partner=\"2088\"&total_fee=\"6\"&success=\"true\"";
    for (bool traditional : {false, true}) {
        const std::string pem = privatePem(key, traditional);
        auto sig = Crypto::rsaSha1Sign(pem, message);
        ASSERT_TRUE(sig) << traditional;
        // PKCS #1 v1.5 is deterministic: the same bytes as the library's own signature.
        EXPECT_EQ(*sig, sign(key, message));
        EXPECT_TRUE(Crypto::rsaSha1Verify(key.der, message, *sig));
        EXPECT_FALSE(Crypto::rsaSha1Verify(key.der, message + " ", *sig));
        EXPECT_TRUE(Crypto::rsaSha1Sign(pem + "\n\n", message)) << "trailing blank lines are fine";
        EXPECT_FALSE(Crypto::rsaSha1Sign(pem + pem, message)) << "two keys are no key";
        EXPECT_FALSE(Crypto::rsaSha1Sign(pem.substr(0, pem.size() / 2), message));
    }
    // A public key, an EC key and garbage are refused.
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
    ASSERT_EQ(PEM_write_bio_PUBKEY(out.get(), key.pkey.get()), 1);
    char* data = nullptr;
    const long n = BIO_get_mem_data(out.get(), &data);
    EXPECT_FALSE(Crypto::rsaSha1Sign(std::string(data, static_cast<size_t>(n)), message));
    std::shared_ptr<EVP_PKEY> ec(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free);
    EXPECT_FALSE(Crypto::rsaSha1Sign(privatePem(Key{"", ec}, false), message));
    EXPECT_FALSE(Crypto::rsaSha1Sign("", message));
    EXPECT_FALSE(Crypto::rsaSha1Sign("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n", message));
}

TEST(CryptoTest, Base64) {
    // RFC 4648 section 10.
    const char* vectors[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                                {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (auto& v : vectors) {
        EXPECT_EQ(Crypto::base64Encode(v[0]), v[1]);
        EXPECT_EQ(Crypto::base64Decode(v[1]), v[0]);
    }
    std::string bytes(100, '\xAB');
    std::string lines = Crypto::base64Encode(bytes, 64);
    EXPECT_EQ(lines.find("\r\n"), 64u);
    EXPECT_EQ(lines.size(), 136u + 4);  // 136 characters in three lines, no break after the last
    EXPECT_EQ(Crypto::base64Decode(lines), bytes);
    EXPECT_EQ(Crypto::base64Decode("Zm9v\nYmFy\r\n"), "foobar");
    for (const char* bad : {"Zm9v YmFy", "Zm9\tv", "Zm9", "Z===", "Zg==Zg==", "Zm=v", "Zm9v!", "=Zm9"})
        EXPECT_FALSE(Crypto::base64Decode(bad)) << bad;
}

TEST(CryptoTest, RandomDrawsAreUnbiasedAndRepeatableUnderASeed) {
    // A scripted source: 2^32 mod 36 = 4 draws (0 to 3) would favour the low results; 0 is rejected.
    std::vector<std::uint32_t> script = {0u, 41u};
    size_t next = 0;
    Crypto::setRandomSource([&](unsigned char* out, size_t count) {
        for (size_t i = 0; i + 4 <= count; i += 4) {
            std::uint32_t v = script[next++ % script.size()];
            out[i] = v >> 24, out[i + 1] = v >> 16, out[i + 2] = v >> 8, out[i + 3] = v;
        }
    });
    EXPECT_EQ(Crypto::randomBelow(36), 41u % 36);
    EXPECT_EQ(next, 2u);
    script = {3u, 4u};
    next = 0;
    EXPECT_EQ(Crypto::randomBelow(36), 4u);  // 3 rejected, 4 is the first fair draw
    script = {0u};
    next = 0;
    EXPECT_EQ(Crypto::randomBelow(1u << 31), 0u);  // a power of two rejects nothing
    EXPECT_EQ(next, 1u);

    Crypto::setRandomSource(Crypto::seededSource(7));
    const std::string a = Crypto::randomAlnum36(32);
    const std::string u = Crypto::uuidString();
    Crypto::setRandomSource(Crypto::seededSource(7));
    EXPECT_EQ(Crypto::randomAlnum36(32), a);
    EXPECT_EQ(Crypto::uuidString(), u);
    Crypto::setRandomSource(nullptr);

    EXPECT_EQ(a.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);
    EXPECT_EQ(Crypto::randomAlnum36(0), "");
    EXPECT_EQ(Crypto::randomAlnum36(-3), "");
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string id = Crypto::uuidString();
        ASSERT_EQ(id.size(), 36u);
        EXPECT_EQ(id[8], '-');
        EXPECT_EQ(id[14], '4');
        EXPECT_NE(std::string("89AB").find(id[19]), std::string::npos);
        EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF-"), std::string::npos);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 50u);
    EXPECT_EQ(Crypto::randomBytes(5).size(), 5u);
    EXPECT_EQ(Crypto::randomBelow(0), 0u);
}

}  // namespace
