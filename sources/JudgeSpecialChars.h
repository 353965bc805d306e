#pragma once

#include <string>
#include <string_view>

// Length, substring and character-class checks on UTF-8 names and chat text. Every check reads the text
// through one strict UTF-8 reading (qz::Utf8Reader), so an encoding trick cannot slip a sign past it: each
// byte of a malformed sequence is a character of its own and counts as a sign for both sign checks.
//
// The const char* forms read up to the first zero byte; the string_view forms read every byte, and a zero
// byte there is a control character like any other (what scripts pass).
class JudgeSpecialChars {
  public:
    // The number of characters.
    static int utf_strlen(const char* text);
    static int utf_strlen(std::string_view text);
    // 1 when the text holds a four-byte character (most emoji) or a malformed byte of 0xF0 and above.
    static int utfstr_have_4byte_char(const char* text);
    static int utfstr_have_4byte_char(std::string_view text);
    // 1 when the text holds a character of two or more bytes outside U+4E00 to U+9FBF, or a malformed byte.
    static int judgeStringIsHaveSpecialSign(const char* text);
    static int judgeStringIsHaveSpecialSign(std::string_view text);
    // 1 when the text holds an ASCII character other than a digit or a Latin letter, or a malformed byte.
    static int judgeStringIsHaveSign(const char* text);
    static int judgeStringIsHaveSign(std::string_view text);
    // Characters start to start + length - 1 (a negative start counts as 0; a negative length, or one that
    // reaches past the end, takes the rest), with all their bytes.
    static std::string utf_substr(const char* text, int start, int length);
    static std::string utf_substr(std::string_view text, int start, int length);
};
