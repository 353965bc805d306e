#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qz {

// Reads UTF-8 strictly, one character at a time, over every byte of the text (zero bytes included). A
// well-formed sequence (shortest form, no surrogates, nothing above U+10FFFF) is one character; any other
// byte (a stray continuation byte, a lead byte whose sequence is cut short or broken, 0xC0, 0xC1, 0xF5 and
// above) is a malformed character of that one byte, and reading goes on with the next byte. Never reads past
// the end.
class Utf8Reader {
  public:
    struct Character {
        std::uint32_t codePoint = 0;  // the byte itself when malformed
        std::size_t offset = 0;       // of its first byte
        std::size_t length = 0;       // 1 to 4 bytes; 1 when malformed
        bool wellFormed = false;
    };

    explicit Utf8Reader(std::string_view text) : text_(text) {}

    // The next character; false at the end.
    bool next(Character& out);

    static bool isWellFormed(std::string_view text);

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace qz
