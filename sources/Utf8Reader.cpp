/*
 * Decodes UTF-8 by letting the lead byte fix the length and the allowed range of the second byte,
 * then folding in six bits from each continuation byte.
 */
#include "sources/Utf8Reader.h"

namespace qz {

bool Utf8Reader::next(Character& out) {
    if (pos_ >= text_.size()) return false;
    const auto lead = static_cast<unsigned char>(text_[pos_]);
    out.offset = pos_;
    out.codePoint = lead;
    out.length = 1;
    out.wellFormed = true;
    if (lead < 0x80) {
        ++pos_;
        return true;
    }
    std::size_t length = 0;
    std::uint32_t value = 0;
    unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) lo = 0xA0;  // no overlong forms
        if (lead == 0xED) hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;  // nothing beyond U+10FFFF
    }
    // Comparing the remaining size keeps the loop inside the text; length 0 marks a byte that
    // cannot start a sequence.
    bool ok = length != 0 && text_.size() - pos_ >= length;
    for (std::size_t k = 1; ok && k < length; ++k) {
        const auto c = static_cast<unsigned char>(text_[pos_ + k]);
        ok = c >= (k == 1 ? lo : 0x80u) && c <= (k == 1 ? hi : 0xBFu);
        // For E2 82 AC the value goes from 0x02 to 0x82 to 0x20AC.
        value = (value << 6) | (c & 0x3F);
    }
    if (!ok) {
        out.wellFormed = false;
        // Skipping just the lead keeps what follows: E2 82 41 gives two malformed bytes and then
        // "A".
        ++pos_;
        return true;
    }
    out.codePoint = value;
    out.length = length;
    pos_ += length;
    return true;
}

bool Utf8Reader::isWellFormed(std::string_view text) {
    Utf8Reader reader(text);
    Character c;
    while (reader.next(c))
        if (!c.wellFormed) return false;
    // An empty text counts as well formed.
    return true;
}

}  // namespace qz
