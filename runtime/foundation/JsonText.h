#pragma once

#include <json/value.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// JSON text in and out. Parsing accepts any value at the root (a bare string or number too), refuses trailing
// text, bad UTF-8 and nesting deeper than kMaxDepth, and never throws. Safe from any thread.
namespace qz::json {

constexpr int kMaxDepth = 256;

// False with a readable description in *error (when given) on anything that is no JSON text.
bool parse(std::string_view text, Json::Value& out, std::string* error = nullptr);

// One line, no blanks; text stays UTF-8.
std::string writeCompact(const Json::Value& value);
// Indented, one member or element a line.
std::string writePretty(const Json::Value& value);
// A compact object whose members stand in the given order (Json::Value keeps its members sorted by name).
std::string writeOrderedObject(const std::vector<std::pair<std::string, Json::Value>>& members);

}  // namespace qz::json
