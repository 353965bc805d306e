#include <gtest/gtest.h>

#include <string>

#include "orvel/libs/AES128Hex.h"

namespace {

// Key and IV derived from the random text "abcdefghij"; the cipher texts were made with the openssl command
// line (aes-128-cbc -nopad over the zero-filled text).
constexpr const char* kKey = "957929be5a611486";
constexpr const char* kIv = "684116a5eb929759";

TEST(AES128HexTest, KnownAnswersMadeOutsideTheCode) {
    EXPECT_EQ(AES128Hex::AES128Encrypt("", kKey, kIv), "4110141197d44351a0a0bad79189e1f5");
    EXPECT_EQ(AES128Hex::AES128Encrypt("0|1001", kKey, kIv), "20048ea39a3d631a36bb2e60298954a0");
    // A whole block gains a whole block of zeros.
    EXPECT_EQ(AES128Hex::AES128Encrypt(std::string(16, 'a'), kKey, kIv),
              "697e6eb6f6d7e8f62e4c5660b1a9654d56dd868ef754fa36675433d1eb15f59f");
    EXPECT_EQ(AES128Hex::AES128Decrypt("20048ea39a3d631a36bb2e60298954a0", kKey, kIv), "0|1001");
    // Upper-case digits read too.
    EXPECT_EQ(AES128Hex::AES128Decrypt("20048EA39A3D631A36BB2E60298954A0", kKey, kIv), "0|1001");
}

TEST(AES128HexTest, RoundTripsAndLengths) {
    struct Case {
        std::string text;
        std::size_t digits;
    } cases[] = {
        {"", 32},
        {std::string(15, 'x'), 32},
        {std::string(16, 'x'), 64},
        {std::string(17, 'x'), 64},
        {"用户名|密码", 64},  // 16 bytes of UTF-8
        {"a|b|c", 32},
    };
    for (const auto& c : cases) {
        auto hex = AES128Hex::AES128Encrypt(c.text, kKey, kIv);
        ASSERT_TRUE(hex) << c.text;
        EXPECT_EQ(hex->size(), c.digits) << c.text;
        EXPECT_EQ(hex->find_first_not_of("0123456789abcdef"), std::string::npos) << *hex;
        EXPECT_EQ(AES128Hex::AES128Decrypt(*hex, kKey, kIv), c.text);
    }
}

TEST(AES128HexTest, DecryptRefusesWhatIsNoHexOfWholeBlocks) {
    const std::string good = "20048ea39a3d631a36bb2e60298954a0";
    EXPECT_EQ(AES128Hex::AES128Decrypt(good + "7", kKey, kIv), "0|1001");   // an odd last digit is ignored
    EXPECT_FALSE(AES128Hex::AES128Decrypt(good.substr(0, 30), kKey, kIv));  // 15 bytes
    EXPECT_FALSE(AES128Hex::AES128Decrypt(good.substr(0, 31) + "g", kKey, kIv));
    EXPECT_FALSE(AES128Hex::AES128Decrypt(good.substr(0, 16) + " " + good.substr(17), kKey, kIv));
    EXPECT_EQ(AES128Hex::AES128Decrypt("", kKey, kIv), "");  // no blocks at all
    // Under a wrong key the bytes are almost never UTF-8: the empty text.
    EXPECT_EQ(AES128Hex::AES128Decrypt(good, "0000000000000000", kIv), "");
    // The raw form keeps the zero fill.
    EXPECT_EQ(AES128Hex::AES128DecryptData(good, kKey, kIv), std::string("0|1001") + std::string(10, '\0'));
}

TEST(AES128HexTest, KeyFieldsAreZeroFilledOrCutAtSixteenBytes) {
    auto shortKey = AES128Hex::AES128Encrypt("text", "abc", "");
    EXPECT_EQ(shortKey, AES128Hex::AES128Encrypt("text", std::string("abc") + std::string(13, '\0'),
                                                 std::string(16, '\0')));
    auto longKey = AES128Hex::AES128Encrypt("text", "zindle#7vorpa.qix%&*~", "mmq.pzr8.tuv1987%&*~");
    EXPECT_EQ(longKey, AES128Hex::AES128Encrypt("text", "zindle#7vorpa.qi", "mmq.pzr8.tuv1987"));
}

TEST(AES128HexTest, HexHelpers) {
    EXPECT_EQ(AES128Hex::hexStringFromData(std::string("\x00\x7f\xff\x10", 4)), "007fff10");
    EXPECT_EQ(AES128Hex::dataToHexString("Az"), "417a");
    EXPECT_EQ(AES128Hex::stringToHexData("007FfF1"), std::string("\x00\x7f\xff", 3));
    EXPECT_FALSE(AES128Hex::stringToHexData("0x12"));
    EXPECT_EQ(AES128Hex::stringFromHexString("e4b8ad"), "中");
    EXPECT_FALSE(AES128Hex::stringFromHexString("ff"));  // no UTF-8
}

}  // namespace
