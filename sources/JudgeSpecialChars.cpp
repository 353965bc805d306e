/*
 * Counts, classifies and cuts UTF-8 text by character instead of by byte. Each const char* form
 * turns its argument into a view and passes it to the string_view form, which does the work. The
 * three yes-or-no checks share one loop that stops at the first hit, while length and substring
 * walk the reader to the end.
 */
#include "sources/JudgeSpecialChars.h"

#include <cstdint>
#include <vector>

#include "sources/Utf8Reader.h"

using qz::Utf8Reader;

namespace {

// A string_view must not be built from a null pointer, so null becomes empty text: length 0, every
// check 0, substring empty.
std::string_view upToZero(const char* text) {
    return text ? std::string_view(text) : std::string_view();
}

// Whether any character of the text satisfies `test`.
template <class Test>
int any(std::string_view text, Test test) {
    Utf8Reader reader(text);
    Utf8Reader::Character c;
    while (reader.next(c))
        if (test(c)) return 1;
    return 0;
}

bool isAsciiAlphanumeric(std::uint32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

int JudgeSpecialChars::utf_strlen(const char* text) {
    return utf_strlen(upToZero(text));
}

int JudgeSpecialChars::utf_strlen(std::string_view text) {
    Utf8Reader reader(text);
    Utf8Reader::Character c;
    int count = 0;
    while (reader.next(c)) ++count;
    return count;
}

int JudgeSpecialChars::utfstr_have_4byte_char(const char* text) {
    return utfstr_have_4byte_char(upToZero(text));
}

int JudgeSpecialChars::utfstr_have_4byte_char(std::string_view text) {
    return any(text, [](const Utf8Reader::Character& c) {
        // For a malformed byte, codePoint is compared as the byte's own value: a stray 0xF0
        // counts, a stray 0x80 does not.
        return c.wellFormed ? c.length == 4 : c.codePoint >= 0xF0;
    });
}

int JudgeSpecialChars::judgeStringIsHaveSpecialSign(const char* text) {
    return judgeStringIsHaveSpecialSign(upToZero(text));
}

int JudgeSpecialChars::judgeStringIsHaveSpecialSign(std::string_view text) {
    return any(text, [](const Utf8Reader::Character& c) {
        if (!c.wellFormed) return true;
        // U+4E2D passes, U+00E9 (two bytes) is a sign, and a one-byte "!" is left to
        // judgeStringIsHaveSign.
        return c.length > 1 && (c.codePoint < 0x4E00 || c.codePoint > 0x9FBF);
    });
}

int JudgeSpecialChars::judgeStringIsHaveSign(const char* text) {
    return judgeStringIsHaveSign(upToZero(text));
}

int JudgeSpecialChars::judgeStringIsHaveSign(std::string_view text) {
    return any(text, [](const Utf8Reader::Character& c) {
        if (!c.wellFormed) return true;
        return c.codePoint < 0x80 && !isAsciiAlphanumeric(c.codePoint);
    });
}

std::string JudgeSpecialChars::utf_substr(const char* text, int start, int length) {
    return utf_substr(upToZero(text), start, length);
}

std::string JudgeSpecialChars::utf_substr(std::string_view text, int start, int length) {
    // Byte offset of each character, so cuts fall on character boundaries. For "a", U+4E2D, "b"
    // they are 0, 1, 4; start 1 with length 1 copies bytes 1 to 3.
    std::vector<std::size_t> offsets;
    Utf8Reader reader(text);
    Utf8Reader::Character c;
    while (reader.next(c)) offsets.push_back(c.offset);
    const auto n = static_cast<std::int64_t>(offsets.size());
    const std::int64_t s = start < 0 ? 0 : start;
    // Must precede the indexing below, which needs s to be less than n.
    if (n == 0 || s >= n || length == 0) return {};
    const std::int64_t last = s + length;  // 64-bit: start + length cannot overflow
    const std::size_t from = offsets[static_cast<std::size_t>(s)];
    const std::size_t to = (length < 0 || last >= n) ? text.size() : offsets[static_cast<std::size_t>(last)];
    return std::string(text.substr(from, to - from));
}
