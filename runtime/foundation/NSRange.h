#pragma once

#include <cstddef>

// A range of characters in a text. Texts are UTF-8; ranges count characters (code points), not bytes.
struct NSRange {
    std::size_t location = 0;
    std::size_t length = 0;
    bool operator==(const NSRange&) const = default;
};

inline NSRange NSMakeRange(std::size_t location, std::size_t length) {
    return NSRange{location, length};
}
inline constexpr std::size_t NSNotFound = static_cast<std::size_t>(-1);
