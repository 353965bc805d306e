// The unscrambler: one routine both ways, restarting at the seed on every call, clamped to the data.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qz/BuildSettings.h"
#include "sources/MsgEncodeHelper.h"

// Checks the scrambling routine from three sides: that a second pass undoes the first, that the
// length argument picks a prefix of the data, and that the key sequence has the right values. The
// third check goes through hex, which turns raw bytes into shell-safe text, and reference, which
// hands the settings and the input to a separate Python implementation and returns its hex answer.
// Fixed answers back that up when the build uses the default settings.
TEST(MsgEncodeHelper, DecodingTwiceGivesTheInputBack) {
    std::string every;
    for (int i = 0; i < 256; ++i) every.push_back(static_cast<char>(i));
    std::string longText;
    for (int i = 0; i < 20000; ++i) longText.push_back(static_cast<char>(i * 37 + i / 7));
    // The explicit length 4 keeps both zero bytes, which a plain C string literal would cut at the
    // first one.
    const std::vector<std::string> inputs = {"a", "hello, server", std::string("a\0b\0", 4), every, longText};
    for (const auto& s : inputs) {
        const int n = static_cast<int>(s.size());
        const std::string once = MsgEncodeHelper::decode(s, n);
        EXPECT_EQ(once.size(), s.size());
        EXPECT_NE(once, s);
        EXPECT_EQ(MsgEncodeHelper::decode(once, n), s);
    }
}

TEST(MsgEncodeHelper, EachCallStartsOverAndLenIsClampedToTheData) {
    const std::string s = "the quick brown fox jumps over the lazy dog";
    const std::string whole = MsgEncodeHelper::decode(s, static_cast<int>(s.size()));
    // A shorter length yields a prefix of the full result, so a byte's scrambling depends on its
    // position and not on the total length.
    EXPECT_EQ(MsgEncodeHelper::decode(s, 10), whole.substr(0, 10));
    EXPECT_EQ(MsgEncodeHelper::decode(s, 10), MsgEncodeHelper::decode(s.substr(0, 10), 10));
    EXPECT_EQ(MsgEncodeHelper::decode(s, 0), "");
    // A negative length gives the same result as length 0.
    EXPECT_EQ(MsgEncodeHelper::decode(s, -5), "");
    EXPECT_EQ(MsgEncodeHelper::decode(s, 1 << 30), whole);
    EXPECT_EQ(MsgEncodeHelper::decode("", 3), "");
}

namespace {

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Reading the bytes as unsigned keeps c >> 4 within 0..15; a negative char would index before
    // the table. For 0xb2 the two digits are 11 and 2, giving "b2".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The independent reference in tests/support/unscramble.py, run with this build's settings.
std::string reference(const std::string& input) {
    namespace s = qz::settings;
    std::string table;
    for (unsigned char b : s::kMsgKeyTable) table += (table.empty() ? "" : ",") + std::to_string(b);
    std::string command = "python3 " QZ_SOURCE_DIR "/tests/support/unscramble.py " + table;
    // The script takes its arguments by position, so this order must match the one it reads.
    for (int v : {s::kMsgSeed, s::kMsgIndexMul, s::kMsgIndexAdd, s::kMsgStateMul, s::kMsgStateAdd,
                  s::kMsgThreshold, s::kMsgDivisor})
        command += " " + std::to_string(v);
    // Hex lets zero bytes, quotes and spaces travel through a shell command unharmed.
    command += " " + hex(input);
    std::string out;
    // If the process cannot start, the result stays empty and the caller's comparison fails for
    // its non-empty input.
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        EXPECT_EQ(pclose(p), 0) << command;
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace

// Decoding twice gives the input back for any key sequence; these answers pin the sequence itself.
TEST(MsgEncodeHelper, MatchesKnownAnswers) {
    namespace s = qz::settings;
    std::string longText;
    for (int i = 0; i < 3000; ++i) longText.push_back(static_cast<char>(i * 31 + i / 5));
    for (const std::string& input : {std::string(12, '\0'), std::string("hello, server"), longText}) {
        EXPECT_EQ(hex(MsgEncodeHelper::decode(input, static_cast<int>(input.size()))), reference(input));
    }
    // Worked by hand for the default settings (seed 5, 11/3, 13/7, 1000, 17): indexes 28, 15, 26, 14, ...
    const bool defaults = s::kMsgSeed == 5 && s::kMsgIndexMul == 11 && s::kMsgIndexAdd == 3 &&
                          s::kMsgStateMul == 13 && s::kMsgStateAdd == 7 && s::kMsgThreshold == 1000 &&
                          s::kMsgDivisor == 17 && s::kMsgKeyTable[28] == 0xb2 && s::kMsgKeyTable[15] == 0xe5;
    if (defaults) {
        // Zero bytes show the key bytes themselves. The next answer agrees by exclusive or: 'h' is
        // 0x68, and 0x68 ^ 0xb2 is 0xda.
        EXPECT_EQ(hex(MsgEncodeHelper::decode(std::string(12, '\0'), 12)), "b2e5cf0b910b4ba413187218");
        EXPECT_EQ(hex(MsgEncodeHelper::decode("hello, server", 13)), "da80a367fe276bd7766a047dce");
    }
}
