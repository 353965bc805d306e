/*
 * Checks three text ciphers against fixed answers, round trips and bad input. KDESBase64 and
 * KDES3Util give base64 text over 8-byte blocks, KCipher gives raw bytes in 16-byte blocks, and
 * each adds a whole block of padding when the text ends on a block boundary. Failures differ:
 * KDESBase64 answers with the empty text, the other two with an empty optional. The fixed answers
 * depend on key and IV settings, so one test insists on its IV and another skips them under other
 * settings.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "orvel/Class/Public/EncryptCommon/KCipher.h"
#include "orvel/Class/Public/EncryptCommon/KDES3Util.h"
#include "orvel/Class/Public/EncryptCommon/KDESBase64.h"
#include "qz/BuildSettings.h"
#include "runtime/foundation/Crypto.h"

// Known answers were made with the openssl command line (enc -des-ede3-cbc / -aes-128-cbc, md5), never with the
// code under test.
namespace {

const std::string kLegacyKey = "zindle#7vorpa.qix%&*~";  // 21 characters: zero-filled to 24 bytes

// Text that is not base64 counts as 0 bytes, which cannot pass for a good result since the
// smallest expected size is one block.
std::size_t decodedSize(const std::string& base64) {
    auto bytes = Crypto::base64Decode(base64);
    return bytes ? bytes->size() : 0;
}

TEST(KDESBase64Test, KnownAnswersUnderTheLegacyIv) {
    // The answers below hold only under this IV, so another setting ends the test here instead of
    // failing each row.
    ASSERT_STREQ(qz::settings::kLegacyDes3Iv, "pelt Qor");
    struct Case {
        std::string plain, cipher;
    };
    // "player1" is 7 bytes and fits one block; the four Chinese characters are 12 bytes in UTF-8
    // and take two.
    for (const auto& k : std::vector<Case>{{"player1", "SGyWXXLVqpE="}, {"玩家一号", "VqbWaPmT1LVPZh6VqPeX+Q=="}}) {
        EXPECT_EQ(KDESBase64::TripleDES(k.plain, KDESBase64::kEncrypt, kLegacyKey), k.cipher);
        EXPECT_EQ(KDESBase64::TripleDES(k.cipher, KDESBase64::kDecrypt, kLegacyKey), k.plain);
    }
    // Only the first 24 bytes of a longer key text count.
    const std::string key24 = "abcdefghijklmnopqrstuvwx";
    EXPECT_EQ(KDESBase64::TripleDES("player1", 0, key24 + "tail"), KDESBase64::TripleDES("player1", 0, key24));
}

TEST(KDESBase64Test, SizesRoundTripsAndFailuresGiveEmptyText) {
    struct Case {
        std::string plain;
        std::size_t cipherBytes;
    };
    // Seven bytes leave room for one byte of padding. Eight fill the block and force a second,
    // giving 16; the empty text is padding alone, 8.
    for (const auto& k : std::vector<Case>{{"", 8}, {"1234567", 8}, {"12345678", 16}, {"123456789", 16}}) {
        const std::string out = KDESBase64::TripleDES(k.plain, 0, kLegacyKey);
        EXPECT_EQ(decodedSize(out), k.cipherBytes) << k.plain;
        EXPECT_EQ(out.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(KDESBase64::TripleDES(out, 1, kLegacyKey), k.plain);
    }
    EXPECT_EQ(KDESBase64::TripleDES("not base64!", 1, kLegacyKey), "");
    EXPECT_EQ(KDESBase64::TripleDES("SGyWXXLVqp", 1, kLegacyKey), "");  // cut: no whole block
    EXPECT_EQ(KDESBase64::TripleDES("SGyWXXLVqpE=", 1, "another key text......."), "");  // padding does not check
    // The operation is 0 to encipher and 1 to decipher; 2 is neither.
    EXPECT_EQ(KDESBase64::TripleDES("player1", 2, kLegacyKey), "");
}

TEST(KCipherTest, KnownAnswersSizesAndRoundTrips) {
    auto cipher = KCipher::initWithKey("orvel-key");
    // key = MD5("orvel-key") = 361ab8543ba2b4f4def42bb3902d71cd, IV zero.
    EXPECT_EQ(Crypto::hex(KCipher::md5("orvel-key")), "361ab8543ba2b4f4def42bb3902d71cd");
    auto hello = cipher->encrypt("hello");
    ASSERT_TRUE(hello);
    EXPECT_EQ(Crypto::hex(*hello), "81c125dd70a9c59c0c7e00b51bd7d9cd");
    auto empty = cipher->encrypt("");
    ASSERT_TRUE(empty);
    EXPECT_EQ(Crypto::hex(*empty), "a556ab95868ea16b46c97f6beea31421");

    // 15 bytes give 16 and 16 give 32. The text with a zero byte and 0xff is built with its
    // length, 7, and must come back whole.
    for (const std::string& plain : {std::string(), std::string(15, 'x'), std::string(16, 'x'),
                                    std::string("bytes\0\xff", 7), std::string("中文")}) {
        auto out = cipher->encrypt(plain);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->size(), (plain.size() / 16 + 1) * 16);
        EXPECT_EQ(cipher->decrypt(*out), plain);
    }
    EXPECT_FALSE(cipher->decrypt(std::string(15, 'x')));  // no whole block
    // A wrong key can by chance leave valid padding, so both a failure and some other text are
    // accepted.
    EXPECT_FALSE(KCipher::initWithKey("other")->decrypt(*hello).value_or("") == "hello");

    // The raw digest stops at the first zero byte: MD5("ab") = 187ef4436122d1cc2f40dc2b92f0eba0.
    EXPECT_EQ(Crypto::hex(KCipher::md5(std::string("ab\0cd", 5))), "187ef4436122d1cc2f40dc2b92f0eba0");
    EXPECT_EQ(KCipher::md5("").size(), 16u);
}

TEST(KCipherTest, KeyChangesWhileAnotherThreadEnciphers) {
    KCipher cipher("one");
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int n = 0; n < 200; ++n) cipher.setCipherKey(n % 2 ? "one" : "two");
        done = true;
    });
    while (!done) {
        // "text" takes one block under either key. Which key is in force at this moment is open,
        // so only the size is checked.
        auto out = cipher.encrypt("text");
        ASSERT_TRUE(out);
        EXPECT_EQ(out->size(), 16u);
    }
    // Joined before the last change, so that the writer cannot overwrite the key read back below.
    writer.join();
    cipher.setCipherKey("changed");
    EXPECT_EQ(cipher.cipherKey(), "changed");
}

TEST(KDES3UtilTest, KnownAnswersRoundTripsAndFailures) {
    // Round trips hold under any key and IV settings.
    for (const std::string& plain : {std::string(), std::string("hello"), std::string("12345678"),
                                    std::string("验证码 ok")}) {
        const std::string out = KDES3Util::encrypt(plain);
        EXPECT_EQ(decodedSize(out), (plain.size() / 8 + 1) * 8);
        EXPECT_EQ(KDES3Util::decrypt(out), plain);
    }
    EXPECT_FALSE(KDES3Util::decrypt("*not base64*"));
    EXPECT_FALSE(KDES3Util::decrypt("AAAA"));  // 3 bytes: no whole block
    EXPECT_EQ(KDES3Util::decrypt(""), std::nullopt);  // nothing to decipher is a failure, not the empty text

    // The round trips have already run, so the skip gives up only the fixed answers.
    if (std::string(qz::settings::kDes3UtilKey) != "qz.des3util.key.24bytes!" ||
        std::string(qz::settings::kDes3UtilIv) != "qzd3util")
        GTEST_SKIP() << "known answers are for the default key and IV settings";
    EXPECT_EQ(KDES3Util::encrypt("hello"), "CmXKAhWX+Mw=");
    EXPECT_EQ(KDES3Util::encrypt(""), "I2+mJUr+R8Q=");
    EXPECT_EQ(KDES3Util::decrypt("r+1QFcY5pg0fXn+3mJ1ShA=="), "验证码 ok");
    EXPECT_EQ(KDES3Util::decrypt("3AiS3S8lb8E="), std::nullopt);  // deciphers to 0xff 0xfe: no UTF-8
}

}  // namespace
