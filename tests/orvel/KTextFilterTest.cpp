// The sign-in screens' edit filters, as their text fields ask them.
#include <gtest/gtest.h>

#include <string>

#include "orvel/Class/Public/KTextFilter.h"

namespace {

// Both filters refuse a bar, which separates the fields of a stored account. The one-byte filter
// also refuses a space, although that is a single byte, and é, which takes two bytes in UTF-8.
TEST(KTextFilterTest, OneByteEditTakesDeletionsAndSingleAsciiCharactersOnly) {
    const struct {
        std::string replacement;
        bool oneByte, any;
    } cases[] = {
        {"a", true, true},     {"", true, true},     {"7", true, true},       {"_", true, true},
        {" ", false, true},    {"中", false, true},  {"|", false, false},     {"ab", false, true},
        {"a|b", false, false}, {"k123", false, true}, {"é", false, true},
    };
    for (const auto& c : cases) {
        // The text is streamed so that a failure names its case.
        EXPECT_EQ(KTextFilter::allowsOneByteEdit(c.replacement), c.oneByte) << c.replacement;
        EXPECT_EQ(KTextFilter::allowsEdit(c.replacement), c.any) << c.replacement;
    }
}

}  // namespace
