// The unscrambler: one routine both ways, restarting at the seed on every call, clamped to the data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sources/MsgEncodeHelper.h"

TEST(MsgEncodeHelper, DecodingTwiceGivesTheInputBack) {
    std::string every;
    for (int i = 0; i < 256; ++i) every.push_back(static_cast<char>(i));
    std::string longText;
    for (int i = 0; i < 20000; ++i) longText.push_back(static_cast<char>(i * 37 + i / 7));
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
    EXPECT_EQ(MsgEncodeHelper::decode(s, 10), whole.substr(0, 10));
    EXPECT_EQ(MsgEncodeHelper::decode(s, 10), MsgEncodeHelper::decode(s.substr(0, 10), 10));
    EXPECT_EQ(MsgEncodeHelper::decode(s, 0), "");
    EXPECT_EQ(MsgEncodeHelper::decode(s, -5), "");
    EXPECT_EQ(MsgEncodeHelper::decode(s, 1 << 30), whole);
    EXPECT_EQ(MsgEncodeHelper::decode("", 3), "");
}
