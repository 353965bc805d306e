#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/foundation/NSRange.h"

// Character (code point) access to UTF-8 text: text fields, labels and their ranges count characters, as the
// device counts them, so a Chinese character is one character and never split.
namespace TextCharacters {

std::size_t count(const std::string& text);
// Byte offset of character `index`; the text's size for an index at or past the end.
std::size_t byteOffset(const std::string& text, std::size_t index);
// The range clamped to the text.
std::string substring(const std::string& text, NSRange range);
std::string replace(const std::string& text, NSRange range, const std::string& replacement);
// One string per character.
std::vector<std::string> split(const std::string& text);

}  // namespace TextCharacters
