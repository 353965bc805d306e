/*
 * Splits a URL text into its parts and checks each against the characters allowed there. parse()
 * works on a shrinking copy: it cuts the scheme off the front, then the fragment and the query off
 * the end, then the authority, and what remains is the path. The order matters, since each cut
 * relies on the earlier delimiters being gone. A failure at any step makes URLWithString() discard
 * the half-filled object, so callers see only fully parsed URLs.
 */
#include "runtime/foundation/NSURL.h"

#include <cstring>

namespace {

bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || std::strchr("-._~", c); }
bool isSubDelim(char c) { return c != '\0' && std::strchr("!$&'()*+,;=", c); }

// Every character of a part is unreserved, a sub-delimiter, one of `extra`, or a well-formed %XX escape.
bool validPart(const std::string& s, const char* extra) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '%') {
            // Both hex digits must lie inside the text: "%41" passes, "a%4" fails.
            if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) return false;
            i += 2;
        } else if (!isUnreserved(c) && !isSubDelim(c) && !(c != '\0' && std::strchr(extra, c))) {
            return false;
        }
    }
    return true;
}

// Only `a` is lowered, so `b` must be given in lower case.
bool equalsNoCase(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<const NSURL> NSURL::URLWithString(const std::string& text) {
    auto url = std::make_shared<NSURL>(Key{});
    if (!url->parse(text)) return nullptr;
    return url;
}

bool NSURL::isHTTP() const {
    return (equalsNoCase(scheme_, "http") || equalsNoCase(scheme_, "https")) && hasAuthority_ && !host_.empty();
}

bool NSURL::parse(const std::string& text) {
    if (text.empty()) return false;
    text_ = text;
    std::string rest = text;

    // Scheme: letters first, then letters, digits, "+", "-", "." up to a ":" that comes before any "/?#".
    const std::size_t colon = rest.find(':');
    const std::size_t delim = rest.find_first_of("/?#");
    // A colon after a delimiter is ordinary text: "a/b:c" has no scheme and stays a relative path.
    if (colon != std::string::npos && (delim == std::string::npos || colon < delim)) {
        const std::string scheme = rest.substr(0, colon);
        if (scheme.empty() || !isAlpha(scheme[0])) return false;
        for (const char c : scheme)
            if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
        scheme_ = scheme;
        rest.erase(0, colon + 1);
    }

    // The fragment goes first because it may contain "?": "a?b#c?d" gives fragment "c?d" and query
    // "b". A second "#" stays in the fragment and is rejected by validPart().
    if (const std::size_t hash = rest.find('#'); hash != std::string::npos) {
        fragment_ = rest.substr(hash + 1);
        hasFragment_ = true;
        rest.erase(hash);
        if (!validPart(fragment_, ":@/?")) return false;
    }
    if (const std::size_t q = rest.find('?'); q != std::string::npos) {
        query_ = rest.substr(q + 1);
        hasQuery_ = true;
        rest.erase(q);
        if (!validPart(query_, ":@/?")) return false;
    }

    if (rest.rfind("//", 0) == 0) {
        hasAuthority_ = true;
        const std::size_t slash = rest.find('/', 2);
        std::string authority = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
        // Splits at the last "@"; an earlier one ends up in the user part, where validPart()
        // refuses it. A password stays in user_, as in "name:word".
        if (const std::size_t at = authority.rfind('@'); at != std::string::npos) {
            user_ = authority.substr(0, at);
            authority.erase(0, at + 1);
            if (!validPart(user_, ":")) return false;
        }
        std::string portText;
        // Brackets keep the colons of an IPv6 address apart from the port's: "[::1]:80" gives host
        // "::1" and port text "80".
        if (!authority.empty() && authority[0] == '[') {
            const std::size_t close = authority.find(']');
            if (close == std::string::npos) return false;
            host_ = authority.substr(1, close - 1);
            if (host_.empty()) return false;
            for (const char c : host_)
                if (!isHex(c) && c != ':' && c != '.') return false;
            const std::string after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != ':') return false;
                portText = after.substr(1);
            }
        } else {
            // Without a colon pc is npos and substr takes the whole authority. With several, as in
            // "a:b:80", the host would be "a:b", which validPart() rejects.
            const std::size_t pc = authority.rfind(':');
            host_ = authority.substr(0, pc);
            if (pc != std::string::npos) portText = authority.substr(pc + 1);
            if (!validPart(host_, "")) return false;
        }
        // A bare trailing colon, as in "host:", is accepted and leaves port_ at -1.
        if (!portText.empty()) {
            // Five digits are enough for 65535 and keep the sum below from overflowing; "00080"
            // reads as 80, "000080" is refused.
            if (portText.size() > 5) return false;
            long port = 0;
            for (const char c : portText) {
                if (!isDigit(c)) return false;
                port = port * 10 + (c - '0');
            }
            if (port > 65535) return false;
            port_ = static_cast<int>(port);
        }
    } else if (scheme_.empty()) {
        // A relative reference's first segment cannot hold a ":" (it would read as a scheme).
        const std::size_t first = rest.find('/');
        if (rest.substr(0, first).find(':') != std::string::npos) return false;
    }
    path_ = rest;
    return validPart(path_, ":@/");
}
