/*
 * Reads Json::Value leniently: numbers, booleans and strings convert into each other, and what
 * does not fit gives zero, false or an empty string instead of an error. The integer readers share
 * one clamping helper, while strictInteger stands apart and refuses doubtful input. The lookup
 * functions return references and answer a miss with one shared null value, so lookups can be
 * chained and passed straight to a converter.
 */
#include "runtime/foundation/JsonValue.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace qz::json {

namespace {

// Allocated once and never destroyed, so references to it stay valid even during process exit.
const Json::Value& nullValue() {
    static const Json::Value* none = new Json::Value();
    return *none;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The text's leading integer, saturating at [lo, hi].
long long leadingInteger(std::string_view s, long long lo, long long hi) {
    size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // Accumulate as a negative number, which reaches one further than a positive one.
    long long value = 0;
    bool saturated = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        int digit = s[i] - '0';
        if (saturated) continue;
        // Tests before multiplying, since overflow of a signed number is undefined. With
        // -922337203685477580 held, a digit 8 still fits and gives the lowest 64-bit value, while
        // a 9 saturates.
        if (value < (std::numeric_limits<long long>::min() + digit) / 10) {
            saturated = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (saturated) return negative ? lo : hi;
    if (!negative) {
        // Compared before negating, because the lowest 64-bit value has no positive counterpart.
        // "3000000000" with 32-bit bounds is held as -3000000000 and returns 2147483647.
        if (value < -hi) return hi;
        return -value;
    }
    return value < lo ? lo : value;
}

long long fromDouble(double d, long long lo, long long hi) {
    if (std::isnan(d)) return 0;
    d = std::trunc(d);
    // The largest 64-bit integer rounds up to 2^63 as a double, so the test must include equality;
    // casting that value would be undefined. Fractions are cut toward zero: -2.9 gives -2.
    if (d >= static_cast<double>(hi)) return hi;
    if (d <= static_cast<double>(lo)) return lo;
    return static_cast<long long>(d);
}

long long integerValue(const Json::Value& v, long long lo, long long hi) {
    switch (v.type()) {
        case Json::intValue: {
            long long n = v.asInt64();
            return n < lo ? lo : n > hi ? hi : n;
        }
        case Json::uintValue: {
            unsigned long long n = v.asUInt64();
            // Compared as unsigned, so values above the signed range are clamped before the cast.
            return n > static_cast<unsigned long long>(hi) ? hi : static_cast<long long>(n);
        }
        case Json::realValue:
            return fromDouble(v.asDouble(), lo, hi);
        case Json::booleanValue:
            return v.asBool() ? 1 : 0;
        case Json::stringValue: {
            const char *b = nullptr, *e = nullptr;
            v.getString(&b, &e);
            return leadingInteger(std::string_view(b, static_cast<size_t>(e - b)), lo, hi);
        }
        default:
            return 0;
    }
}

// The view points into the value's own storage and holds only while that value lives unchanged. It
// keeps embedded zero bytes.
std::string_view textOf(const Json::Value& v) {
    const char *b = nullptr, *e = nullptr;
    if (!v.isString() || !v.getString(&b, &e)) return {};
    return std::string_view(b, static_cast<size_t>(e - b));
}

}  // namespace

std::int32_t intValue(const Json::Value& v) {
    return static_cast<std::int32_t>(
        integerValue(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

long long longLongValue(const Json::Value& v) {
    return integerValue(v, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max());
}

double doubleValue(const Json::Value& v) {
    if (v.isBool()) return v.asBool() ? 1 : 0;
    if (v.isNumeric()) return v.asDouble();
    if (!v.isString()) return 0;
    std::string_view s = textOf(v);
    size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    // The longest decimal number at the start: sign, digits, fraction, exponent. No hexadecimal, no "inf".
    std::string number;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        // The plus sign is dropped because from_chars does not accept one at the start.
        if (s[i] == '-') number += '-';
        ++i;
    }
    size_t digits = 0;
    auto takeDigits = [&] {
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            number += s[i++];
            ++digits;
        }
    };
    takeDigits();
    if (i < s.size() && s[i] == '.') {
        number += s[i++];
        takeDigits();
    }
    // A lone sign or point is no number. "5." and ".5" both pass, as one digit on either side is
    // enough.
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        // The exponent counts only when a digit follows: "1.5e3abc" gives 1500, while "2e+" gives
        // 2.
        if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            number += 'e';
            number.append(s.substr(i + 1, j - i - 1));
            for (i = j; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) number += s[i];
        }
    }
    double d = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), d);
    if (ec == std::errc::result_out_of_range) {
        // Too large saturates at infinity, too small goes to zero, as the platform reads it.
        size_t e = number.find('e');
        bool tiny = e != std::string::npos && number.find('-', e) != std::string::npos;
        bool negative = number[0] == '-';
        if (tiny) return negative ? -0.0 : 0.0;
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    return ec == std::errc() ? d : 0;
}

// Strings are judged by the first character after blanks, one sign and leading zeros: "-007" and
// "true" are true, "no" and "0.5" are false. The number 0.5 is true, since any nonzero number is.
bool boolValue(const Json::Value& v) {
    if (v.isBool()) return v.asBool();
    if (v.isNumeric()) return v.asDouble() != 0;
    if (!v.isString()) return false;
    std::string_view s = textOf(v);
    size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    if (i >= s.size()) return false;
    char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::string stringValue(const Json::Value& v) {
    switch (v.type()) {
        case Json::stringValue:
            return std::string(textOf(v));
        case Json::intValue:
            return std::to_string(v.asInt64());
        case Json::uintValue:
            return std::to_string(v.asUInt64());
        case Json::booleanValue:
            return v.asBool() ? "1" : "0";
        case Json::realValue: {
            char buffer[64];
            // Writes the shortest text that reads back as the same double, such as 0.1, and does
            // not depend on the locale.
            auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v.asDouble());
            return ec == std::errc() ? std::string(buffer, end) : std::string();
        }
        default:
            return "";
    }
}

// Gives a value only when nothing is lost: 3.0 and " 12 " pass, while 3.5, "12a", booleans and
// null give none.
std::optional<long long> strictInteger(const Json::Value& v) {
    if (v.isInt64()) return v.asInt64();
    if (v.isUInt64()) return std::nullopt;  // beyond 64 signed bits
    if (v.isDouble()) {
        double d = v.asDouble();
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9.2e18 && d <= 9.2e18) return static_cast<long long>(d);
        return std::nullopt;
    }
    if (!v.isString()) return std::nullopt;
    std::string_view s = textOf(v);
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    if (b < e && s[b] == '+') ++b;
    long long n = 0;
    auto [end, ec] = std::from_chars(s.data() + b, s.data() + e, n, 10);
    // The digits must reach the end of the trimmed text, so "12 3", an empty string and a number
    // beyond 64 bits are all refused.
    if (ec != std::errc() || end != s.data() + e) return std::nullopt;
    return n;
}

// The result refers into v or to the shared null, so it must not outlive v or a change to it. A
// missing key and a v that is no object look the same to the caller.
const Json::Value& member(const Json::Value& v, std::string_view key) {
    if (!v.isObject()) return nullValue();
    const Json::Value* found = v.find(key.data(), key.data() + key.size());
    return found ? *found : nullValue();
}

const Json::Value& path(const Json::Value& v, std::initializer_list<std::string_view> keys) {
    const Json::Value* at = &v;
    // A missing step yields null, and a member of null is null again, so the walk needs no early
    // exit. With no keys the result is v itself.
    for (std::string_view key : keys) at = &member(*at, key);
    return *at;
}

const Json::Value& element(const Json::Value& v, Json::ArrayIndex index) {
    if (!v.isArray() || index >= v.size()) return nullValue();
    return v[index];
}

bool isValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size(), i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned cp;
        // C0 and C1 could only start overlong forms, and bytes above F4 only values beyond 10FFFF,
        // so none of them is accepted as a lead byte.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails here, before its missing bytes are read.
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            // Each following byte adds six bits: E2 82 AC goes from 2 to 82 to 20AC, all in
            // hexadecimal.
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // The lead byte alone does not rule out these cases: E0 80 80 is an overlong zero, ED A0
        // 80 is the surrogate D800, and F4 90 80 80 is 110000, past the last code point.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

}  // namespace qz::json
