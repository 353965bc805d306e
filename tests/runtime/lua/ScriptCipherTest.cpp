#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "qz/BuildSettings.h"
#include "runtime/lua/ScriptCipher.h"
#include "tests/support/TempDir.h"

namespace {

using qz::lua::ScriptCipher;

std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

// Runs the independent reference cipher in tests/support/xxtea.py over several inputs at once.
std::vector<std::optional<std::string>> oracle(const std::string& mode,
                                               const std::vector<std::string>& inputs, const std::string& key,
                                               const std::string& sign) {
    qz::test::TempDir dir("xxtea");
    std::string command =
        "python3 " QZ_SOURCE_DIR "/tests/support/xxtea.py " + mode + " '" + key + "' '" + sign + "'";
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::string name = "in" + std::to_string(i);
        EXPECT_TRUE(dir.write(name, inputs[i]));
        command += " '" + dir.file(name) + "'";
    }
    std::vector<std::optional<std::string>> outputs;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    for (size_t i = 0; i < inputs.size(); ++i) outputs.push_back(dir.read("in" + std::to_string(i) + ".out"));
    return outputs;
}

std::optional<std::string> oracle(const std::string& mode, const std::string& input, const std::string& key,
                                  const std::string& sign) {
    return oracle(mode, std::vector<std::string>{input}, key, sign)[0];
}

TEST(ScriptCipher, MatchesTheReferenceImplementationAcrossLengths) {
    const std::string key = qz::settings::kScriptKey, sign = qz::settings::kScriptSign;
    ScriptCipher cipher(key, sign);
    const size_t lengths[] = {0, 1, 3, 4, 5, 7, 8, 9, 16, 17, 51, 52, 53, 1000, 4099};
    std::vector<std::string> plains, ours;
    for (size_t length : lengths) {
        plains.push_back(randomBytes(length, static_cast<unsigned>(length) + 7));
        ours.push_back(*cipher.encipher(plains.back()));
    }
    auto theirs = oracle("encipher", plains, key, sign);
    auto theirPlains = oracle("decipher", ours, key, sign);
    for (size_t i = 0; i < plains.size(); ++i) {
        SCOPED_TRACE(lengths[i]);
        ASSERT_TRUE(theirs[i]);
        EXPECT_EQ(ours[i], *theirs[i]);
        EXPECT_EQ(ours[i].size(), 2 + 4 * ((lengths[i] + 3) / 4 + 1));
        EXPECT_EQ(cipher.decipher(theirs[i]->data(), theirs[i]->size()), plains[i]);
        EXPECT_EQ(theirPlains[i], plains[i]);
    }
}

TEST(ScriptCipher, KeyIsZeroPaddedOrCutTo16Bytes) {
    std::string plain = "print('hello')";
    ScriptCipher shortKey("pluvi", "qe");
    ScriptCipher padded(std::string("pluvi\0\0\0\0\0\0\0\0\0\0\0", 16), "qe");
    EXPECT_EQ(shortKey.encipher(plain), padded.encipher(plain));
    ScriptCipher sixteen("0123456789abcdef", "qe");
    ScriptCipher longer("0123456789abcdefXYZ", "qe");
    EXPECT_EQ(sixteen.encipher(plain), longer.encipher(plain));
    EXPECT_EQ(oracle("encipher", plain, "0123456789abcdefXYZ", "qe"), longer.encipher(plain));
}

TEST(ScriptCipher, RoundTripsEveryShortLengthWithoutTouchingBytesBeyondTheInput) {
    ScriptCipher cipher("pluvi", "qe");
    for (size_t length = 0; length <= 40; ++length) {
        SCOPED_TRACE(length);
        std::string plain = randomBytes(length, 99 + static_cast<unsigned>(length));
        // The buffers carry guard bytes that must neither be read as data nor changed.
        std::string buffer = plain + std::string(8, '\xCC');
        auto tagged = cipher.encipher(std::string_view(buffer.data(), length));
        ASSERT_TRUE(tagged);
        EXPECT_EQ(buffer.substr(length), std::string(8, '\xCC'));
        std::string guarded = *tagged + std::string(8, '\xCC');
        auto back = cipher.decipher(guarded.data(), tagged->size());
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, plain);
    }
}

TEST(ScriptCipher, RefusesDataThatDoesNotDecipher) {
    ScriptCipher cipher("pluvi", "qe");
    std::string good = *cipher.encipher("local x = 1 return x");

    // Frames with a length word outside 4n-7 .. 4n-4 for n = 3 words (valid: 5..8).
    auto framed = [&](uint32_t lengthWord) {
        std::string words(12, 'a');
        for (int i = 0; i < 4; ++i) words[8 + i] = static_cast<char>((lengthWord >> (8 * i)) & 0xFF);
        ScriptCipher::encryptWords(words, cipher.keyWords());
        return "qe" + words;
    };
    ASSERT_TRUE(cipher.decipher(framed(5).data(), 14));
    ASSERT_TRUE(cipher.decipher(framed(8).data(), 14));

    struct Case {
        const char* what;
        std::string data;
    };
    std::string flipped = good;
    flipped[5] ^= 0x01;
    const Case cases[] = {
        {"untagged", good.substr(2)},
        {"tag only", "qe"},
        {"not whole words", good.substr(0, good.size() - 1)},
        {"one word short", good.substr(0, good.size() - 4)},
        {"wrong key", *ScriptCipher("other", "qe").encipher("local x = 1 return x")},
        {"damaged", flipped},
        {"length word too small", framed(4)},
        {"length word too large", framed(9)},
        {"length word huge", framed(0xFFFFFFFFu)},
    };
    std::vector<std::string> inputs;
    for (const auto& c : cases) {
        EXPECT_FALSE(cipher.decipher(c.data.data(), c.data.size())) << c.what;
        inputs.push_back(c.data);
    }
    auto reference = oracle("decipher", inputs, "pluvi", "qe");
    for (size_t i = 0; i < inputs.size(); ++i) EXPECT_FALSE(reference[i]) << "reference: " << cases[i].what;
}

TEST(ScriptCipher, IsOffWithoutKeyOrSign) {
    for (auto [key, sign] : {std::pair{"", "qe"}, std::pair{"pluvi", ""}}) {
        ScriptCipher cipher(key, sign);
        EXPECT_FALSE(cipher.enabled());
        EXPECT_FALSE(cipher.isTagged("qe1234", 6));
        EXPECT_FALSE(cipher.encipher("x"));
    }
}

}  // namespace
