#pragma once

#include <json/value.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

// Loose reads of JSON values, the way the platform reads any object as a number, truth value or text. None
// throws and none changes the value read (jsoncpp's own accessors may throw or add members). Safe from any
// thread on values that no thread changes.
namespace qz::json {

// Numbers truncated toward zero; text's leading integer after blanks and a sign; saturating at 32 bits;
// true gives 1; NaN, null, arrays and objects give 0.
std::int32_t intValue(const Json::Value& v);
// The same at 64 bits.
long long longLongValue(const Json::Value& v);
// Numbers; text's leading decimal number ("1.5e3x" gives 1500); 0 otherwise.
double doubleValue(const Json::Value& v);
// Numbers other than 0; true; text that after blanks, a sign and zeros starts with Y, y, T, t or 1 to 9.
bool boolValue(const Json::Value& v);
// Text as it is; integers as their digits; other numbers in the shortest form that reads back the same;
// booleans "1" and "0"; "" otherwise.
std::string stringValue(const Json::Value& v);
// An integer only when the value is one: an integral number, or text that is a whole integer (blanks around
// allowed) within 64 bits. Anything else, null included, gives nothing.
std::optional<long long> strictInteger(const Json::Value& v);

// The member `key` of an object; a null value when `v` is no object or has no such member.
const Json::Value& member(const Json::Value& v, std::string_view key);
// Members one inside the other: path(answer, {"data", "config", "game"}).
const Json::Value& path(const Json::Value& v, std::initializer_list<std::string_view> keys);
// The element `index` of an array; null when out of range or no array.
const Json::Value& element(const Json::Value& v, Json::ArrayIndex index);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool isValidUtf8(std::string_view text);

}  // namespace qz::json
