/*
 * Escapes and decodes URL text byte by byte, and builds and splits query strings on top of that.
 * The three escapers differ only in the set of bytes they hand to escapeWith as kept.
 * percentDecode is strict and returns nothing on bad input, while parseQuery goes through
 * decodedOrRaw and so never fails. A query joined with escaping comes back from parseQuery with
 * the same names and values if they are valid UTF-8, because separators inside them were escaped.
 */
#include "runtime/foundation/URLEscaping.h"

namespace qz::url {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool isKeptInURL(unsigned char c) {
    if (isUnreserved(c)) return true;
    switch (c) {
        case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case '/':
        case ':': case ';': case '=': case '?': case '@':
            return true;
        default:
            return false;
    }
}

bool isKeptInComponent(unsigned char c) {
    return isKeptInURL(c) && c != '&' && c != '=' && c != '+' && c != '?';
}

template <typename Keep>
std::string escapeWith(std::string_view text, Keep keep) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // char may be signed; without the cast a byte such as 0xE9 would be negative and index
        // outside kHex. As unsigned it gives 14 and 9, written "%E9".
        const auto c = static_cast<unsigned char>(ch);
        if (keep(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decoded values must be text; the foundation's JSON reads keep their own check.
bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned long cp = 0;
        // The lead byte gives the sequence length and the top bits of the code point. 0xC0 and
        // 0xC1 are left out because they could only start overlong forms of ASCII.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The sequence is cut off by the end of the text.
        if (i + extra >= bytes.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Refuses what the lead byte alone does not reveal: overlong forms (E0 80 80 decodes to 0,
        // below 0x800), surrogates (ED A0 80 decodes to 0xD800) and values above 0x10FFFF.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string decodedOrRaw(std::string_view text) {
    auto decoded = percentDecode(text);
    // Text such as "100%" has an incomplete escape and is returned unchanged.
    return decoded ? std::move(*decoded) : std::string(text);
}

}  // namespace

std::string escapeURL(std::string_view text) {
    return escapeWith(text, isKeptInURL);
}

std::string escapeComponent(std::string_view text) {
    return escapeWith(text, isKeptInComponent);
}

std::string formEncode(std::string_view text) {
    // Spaces pass through here and become "+" below. A real plus is already "%2B" by then, so the
    // two cannot be confused: "a b+c" gives "a+b%2Bc".
    std::string out = escapeWith(text, [](unsigned char c) { return isUnreserved(c) || c == ' '; });
    for (char& c : out)
        if (c == ' ') c = '+';
    return out;
}

std::optional<std::string> percentDecode(std::string_view text, bool plusAsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Two digits must follow the percent sign. "%41" gives 4 * 16 + 1 = 65, the letter A.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && plusAsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    // Checked on the finished text, since one character may span several escapes, as in "%C3%A9".
    if (!isValidUtf8(out)) return std::nullopt;
    return out;
}

std::string joinQuery(const QueryItems& items, bool escaped) {
    std::string out;
    for (const auto& [name, value] : items) {
        // Each pair writes at least "=", so out is empty only before the first one, even when
        // names and values are empty.
        if (!out.empty()) out += '&';
        out += escaped ? escapeComponent(name) : name;
        out += '=';
        out += escaped ? escapeComponent(value) : value;
    }
    return out;
}

QueryItems parseQuery(std::string_view query) {
    QueryItems items;
    std::size_t start = 0;
    // start may equal the size, after a trailing "&" or for an empty query; that gives one empty
    // piece, which is skipped, and then start passes the end.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        const std::string_view piece = query.substr(start, end - start);
        if (!piece.empty()) {
            // Only the first "=" splits: "a=b=c" gives the name "a" and the value "b=c". A piece
            // without one becomes a name with an empty value.
            const std::size_t eq = piece.find('=');
            if (eq == std::string_view::npos)
                items.emplace_back(decodedOrRaw(piece), std::string());
            else
                items.emplace_back(decodedOrRaw(piece.substr(0, eq)), decodedOrRaw(piece.substr(eq + 1)));
        }
        start = end + 1;
    }
    return items;
}

}  // namespace qz::url
