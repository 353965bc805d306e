#pragma once

#include <json/value.h>

#include <string_view>

// XML property lists as JSON values: dict becomes an object, array an array; the top must be one of the two.
// Leaves are typed (string text, integer a 64-bit integer, real a double, true and false booleans, date and
// data their trimmed text), or, with LeavesAsText, all text (booleans "1" and "0"), as the engine's loaders
// read them. Binary lists, unknown elements and anything out of place fail. Safe from any thread.
class PropertyList {
  public:
    enum class Leaves { Typed, AsText };
    static bool parse(std::string_view xml, Json::Value& out, Leaves leaves = Leaves::Typed);
};
