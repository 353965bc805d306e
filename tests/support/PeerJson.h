#pragma once

#include <json/json.h>

#include <string>

#include "tests/support/HttpPeer.h"

// The peers' JSON, straight over jsoncpp: they never use the code under test.
namespace qz::test {

// One line, no indentation.
std::string toJson(const Json::Value& v);
// A 200 answer of that text, typed application/json.
HttpResponse jsonAnswer(const Json::Value& v);

}  // namespace qz::test
