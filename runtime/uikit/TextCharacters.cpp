/*
 * Maps character positions to byte positions in UTF-8 text by counting the bytes that start a
 * character. byteOffset does the mapping, and substring and replace cut at the offsets it returns,
 * so a cut in well-formed text falls between characters.
 */
#include "runtime/uikit/TextCharacters.h"

namespace TextCharacters {

namespace {
bool isContinuation(unsigned char c) {
    // Continuation bytes look like 10xxxxxx: of the two bytes C3 A9 only C3 counts, since A9 & C0
    // is 80.
    return (c & 0xC0) == 0x80;
}
}  // namespace

std::size_t count(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text) {
        if (!isContinuation(c)) ++n;
    }
    return n;
}

std::size_t byteOffset(const std::string& text, std::size_t index) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isContinuation(static_cast<unsigned char>(text[i]))) continue;
        if (seen == index) return i;
        ++seen;
    }
    return text.size();
}

std::string substring(const std::string& text, NSRange range) {
    std::size_t begin = byteOffset(text, range.location);
    // A length above the whole count means up to the end, so a huge length is never added to the
    // location.
    std::size_t end =
        range.length > count(text) ? text.size() : byteOffset(text, range.location + range.length);
    return begin >= end ? std::string() : text.substr(begin, end - begin);
}

std::string replace(const std::string& text, NSRange range, const std::string& replacement) {
    std::size_t begin = byteOffset(text, range.location);
    std::size_t end =
        range.length > count(text) ? text.size() : byteOffset(text, range.location + range.length);
    // Without this the tail could start before the head ends and repeat text.
    if (end < begin) end = begin;
    return text.substr(0, begin) + replacement + text.substr(end);
}

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    for (unsigned char c : text) {
        // A stray continuation byte at the start opens its own string, as back() needs an element.
        if (!isContinuation(c) || out.empty()) {
            out.emplace_back(1, static_cast<char>(c));
        } else {
            out.back().push_back(static_cast<char>(c));
        }
    }
    return out;
}

}  // namespace TextCharacters
