// The text checks over one table of byte strings, natively and through the script module: well-formed text
// gives the checks' plain results; a malformed byte is a character of its own and a sign for both sign
// checks; every byte of a script string is read, zero bytes included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sources/JudgeSpecialChars.h"
#include "sources/JudgeSpecialChars_luabinding.h"
#include "tests/support/ScriptFixture.h"

namespace {

// One row holds the input and the expected result of each check, so the native test and the script
// test share the same expectations.
struct TextCase {
    const char* name;
    std::string bytes;
    int length;
    bool fourByte, specialSign, sign;
    std::string fromOne;  // utf_substr(bytes, 1, -1)
};

// The explicit length keeps zero bytes. Building a string from the bare literal "ab\0cd" would
// stop after "ab".
std::string b(const char* s, std::size_t n) {
    return std::string(s, n);
}

const std::vector<TextCase>& cases() {
    // A malformed sequence counts byte by byte: E5 followed by "<>" is three characters, because
    // E5 does not take the two signs into itself. The four-byte check also answers yes for a
    // broken sequence that starts with F0, F4 or F8. ASCII punctuation and the zero byte set sign
    // but not specialSign; a well-formed character outside U+4E00 to U+9FBF does the opposite.
    // "\x80\x62" spells the b as an escape because a hex escape would otherwise swallow it as a
    // further digit.
    static const std::vector<TextCase> table = {
        {"a中b", "a中b", 3, false, false, false, "中b"},
        {"empty", "", 0, false, false, false, ""},
        {"letters and digits", "abcXYZ019", 9, false, false, false, "bcXYZ019"},
        {"a space", "ab c", 4, false, false, true, "b c"},
        {"ASCII punctuation only", ",.!?", 4, false, false, true, ".!?"},
        {"Chinese", "你好", 2, false, false, false, "好"},
        {"first of the range U+4E00", "\xE4\xB8\x80", 1, false, false, false, ""},
        {"below the range U+4DFF", "\xE4\xB7\xBF", 1, false, true, false, ""},
        {"last of the range U+9FBF", "\xE9\xBE\xBF", 1, false, false, false, ""},
        {"above the range U+9FC0", "\xE9\xBF\x80", 1, false, true, false, ""},
        {"accented letter", "caf\xC3\xA9", 4, false, true, false, "af\xC3\xA9"},
        {"full-width comma", "\xEF\xBC\x8C", 1, false, true, false, ""},
        {"emoji", "x\xF0\x9F\x98\x80", 2, true, true, false, "\xF0\x9F\x98\x80"},
        {"overlong <", "\xC0\xBC", 2, false, true, true, "\xBC"},
        {"E5 swallowing <>", "\xE5<>", 3, false, true, true, "<>"},
        {"cut three-byte sequence", "a\xE4\xB8", 3, false, true, true, "\xE4\xB8"},
        {"cut four-byte sequence", "\xF0\x9F\x98", 3, true, true, true, "\x9F\x98"},
        {"stray continuation byte", "a\x80\x62", 3, false, true, true, "\x80\x62"},
        {"surrogate U+D800", "\xED\xA0\x80", 3, false, true, true, "\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 4, true, true, true, "\x90\x80\x80"},
        {"five-byte form", "\xF8\x88\x80\x80\x80", 5, true, true, true, "\x88\x80\x80\x80"},
        {"embedded zero", b("ab\0cd", 5), 5, false, false, true, b("b\0cd", 4)},
        {"accent after a zero", b("a\0\xC3\xA9", 4), 3, false, true, true, b("\0\xC3\xA9", 3)},
    };
    return table;
}

}  // namespace

TEST(JudgeSpecialChars, OneStrictReadingOverEveryByte) {
    for (const TextCase& c : cases()) {
        SCOPED_TRACE(c.name);
        // A string_view carries its length and so selects the forms that read past a zero byte.
        const std::string_view text = c.bytes;
        EXPECT_EQ(JudgeSpecialChars::utf_strlen(text), c.length);
        EXPECT_EQ(JudgeSpecialChars::utfstr_have_4byte_char(text), c.fourByte ? 1 : 0);
        EXPECT_EQ(JudgeSpecialChars::judgeStringIsHaveSpecialSign(text), c.specialSign ? 1 : 0);
        EXPECT_EQ(JudgeSpecialChars::judgeStringIsHaveSign(text), c.sign ? 1 : 0);
        // A length of -1 means up to the end, so this drops exactly the first character, or the
        // first byte if the text starts malformed.
        EXPECT_EQ(JudgeSpecialChars::utf_substr(text, 1, -1), c.fromOne);
    }
}

TEST(JudgeSpecialChars, NativeTextFormsEndAtTheFirstZeroByte) {
    // The literal is passed as a plain pointer, which has no length, so the count stops at 2. The
    // sign check gives 0 for the same reason: it does not get to see the zero byte that would
    // count as a sign.
    EXPECT_EQ(JudgeSpecialChars::utf_strlen("ab\0cd"), 2);
    EXPECT_EQ(JudgeSpecialChars::judgeStringIsHaveSign("ab\0cd"), 0);
    // The cast picks the pointer form; a null pointer reads as empty text.
    EXPECT_EQ(JudgeSpecialChars::utf_strlen(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(JudgeSpecialChars::utf_strlen("a中b"), 3);
}

TEST(JudgeSpecialChars, SubstringsCountCharactersAndClampTheirBounds) {
    const std::string text = "a中b";
    struct Sub {
        int start, length;
        std::string expected;
    };
    // A negative start is moved to 0 before the length is applied, so the smallest int with length
    // 2 still gives two characters. A start of 1 with length 2147483647 would overflow if the two
    // were simply added. The smallest int is written as a subtraction because 2147483648 does not
    // fit an int literal.
    const std::vector<Sub> subs = {
        {0, -1, text},          {-2, -1, text},
        {1, -1, "中b"},         {3, -1, ""},
        {2, -1, "b"},           {1, 1, "中"},
        {0, 100, text},         {0, 0, ""},
        {1, 2147483647, "中b"}, {-2147483647 - 1, 2, "a中"},
    };
    for (const Sub& s : subs) {
        SCOPED_TRACE(std::to_string(s.start) + "," + std::to_string(s.length));
        EXPECT_EQ(JudgeSpecialChars::utf_substr(std::string_view(text), s.start, s.length), s.expected);
    }
    EXPECT_EQ(JudgeSpecialChars::utf_substr(std::string_view(""), 0, -1), "");
}

// Opens the binding on the fixture's Lua state, so each test can call the class from script.
class JudgeSpecialCharsScript : public qz::test::ScriptFixture {
  protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        luaopen_JudgeSpecialChars_luabinding(L);
    }
};

TEST_F(JudgeSpecialCharsScript, ScriptsSeeTheSameResultsOnEveryByte) {
    for (const TextCase& c : cases()) {
        SCOPED_TRACE(c.name);
        setGlobal("T", c.bytes);
        // Leaving out the length in utf_substr(T, 1) must act like -1, and a start of -2 must
        // return the whole text, including any zero bytes.
        ASSERT_TRUE(
            run("len = JudgeSpecialChars:utf_strlen(T)\n"
                "four = JudgeSpecialChars:utfstr_have_4byte_char(T)\n"
                "special = JudgeSpecialChars:judgeStringIsHaveSpecialSign(T)\n"
                "sign = JudgeSpecialChars:judgeStringIsHaveSign(T)\n"
                "sub = JudgeSpecialChars:utf_substr(T, 1)\n"
                "whole = JudgeSpecialChars:utf_substr(T, -2)\n"));
        EXPECT_EQ(global("len"), std::to_string(c.length));
        // The binding turns the native 1 and 0 into Lua booleans, so the expected text is "true"
        // or "false".
        EXPECT_EQ(global("four"), c.fourByte ? "true" : "false");
        EXPECT_EQ(global("special"), c.specialSign ? "true" : "false");
        EXPECT_EQ(global("sign"), c.sign ? "true" : "false");
        EXPECT_EQ(global("sub"), c.fromOne);
        EXPECT_EQ(global("whole"), c.bytes);
    }
}

// Covers a missing text, a missing start position and a surplus argument; each must raise an error
// that names the function called.
TEST_F(JudgeSpecialCharsScript, WrongArgumentsRaiseTheBindingError) {
    EXPECT_NE(runError("JudgeSpecialChars:utf_strlen()").find("error in function 'utf_strlen'."),
              std::string::npos);
    EXPECT_NE(runError("JudgeSpecialChars:utf_substr('abc')").find("error in function 'utf_substr'."),
              std::string::npos);
    EXPECT_NE(runError("JudgeSpecialChars:judgeStringIsHaveSign('a', 'b')")
                  .find("error in function 'judgeStringIsHaveSign'."),
              std::string::npos);
}
