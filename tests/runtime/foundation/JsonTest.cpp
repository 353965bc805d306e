#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runtime/foundation/JsonText.h"
#include "runtime/foundation/JsonValue.h"

namespace {

using namespace qz::json;

Json::Value array() {
    Json::Value a(Json::arrayValue);
    a.append(5);
    return a;
}

TEST(LooseReadTest, Table) {
    struct Case {
        const char* what;
        Json::Value value;
        int i;
        long long ll;
        double d;
        bool b;
        const char* s;
    };
    const Case cases[] = {
        {"leading integer", " -12abc", -12, -12, -12, true, " -12abc"},
        {"beyond 32 bits", "9999999999", 2147483647, 9999999999LL, 9999999999.0, true, "9999999999"},
        {"below 32 bits", "-9999999999", -2147483647 - 1, -9999999999LL, -9999999999.0, true, "-9999999999"},
        {"beyond 64 bits", "99999999999999999999", 2147483647, std::numeric_limits<long long>::max(), 1e20, true,
         "99999999999999999999"},
        {"YES", "YES", 0, 0, 0, true, "YES"},
        {"yes after blanks and zeros", "  +00y", 0, 0, 0, true, "  +00y"},
        {"true", "true", 0, 0, 0, true, "true"},
        {"NO", "NO", 0, 0, 0, false, "NO"},
        {"zeros only", "000", 0, 0, 0, false, "000"},
        {"fraction", "0.5", 0, 0, 0.5, false, "0.5"},
        {"exponent", "1.5e3x", 1, 1, 1500, true, "1.5e3x"},
        {"no hexadecimal or inf", "0x1A", 0, 0, 0, false, "0x1A"},
        {"inf", "inf", 0, 0, 0, false, "inf"},
        {"empty text", "", 0, 0, 0, false, ""},
        {"null", Json::Value(), 0, 0, 0, false, ""},
        {"array", array(), 0, 0, 0, false, ""},
        {"object", Json::Value(Json::objectValue), 0, 0, 0, false, ""},
        {"true value", true, 1, 1, 1, true, "1"},
        {"false value", false, 0, 0, 0, false, "0"},
        {"integer", 42, 42, 42, 42, true, "42"},
        {"large unsigned", Json::Value(Json::UInt64(18446744073709551615ull)), 2147483647,
         std::numeric_limits<long long>::max(), 18446744073709551615.0, true, "18446744073709551615"},
        {"negative real truncated", -3.9, -3, -3, -3.9, true, "-3.9"},
        {"huge real saturates", 1e300, 2147483647, std::numeric_limits<long long>::max(), 1e300, true, "1e+300"},
        {"whole real", 3.0, 3, 3, 3, true, "3"},
        {"small fraction", 0.1, 0, 0, 0.1, true, "0.1"},
        {"NaN", std::nan(""), 0, 0, 0, true, "nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(intValue(c.value), c.i);
        EXPECT_EQ(longLongValue(c.value), c.ll);
        if (!std::isnan(c.value.isDouble() ? c.value.asDouble() : 0.0)) {
            EXPECT_DOUBLE_EQ(doubleValue(c.value), c.d);
        }
        EXPECT_EQ(boolValue(c.value), c.b);
        EXPECT_EQ(stringValue(c.value), c.s);
    }
}

TEST(LooseReadTest, StrictIntegerAndMemberPaths) {
    EXPECT_EQ(strictInteger(Json::Value(0)), 0);
    EXPECT_EQ(strictInteger(Json::Value("0")), 0);
    EXPECT_EQ(strictInteger(Json::Value(" -17 ")), -17);
    EXPECT_EQ(strictInteger(Json::Value(2.0)), 2);
    for (const Json::Value& v : {Json::Value("1x"), Json::Value(""), Json::Value(2.5), Json::Value(),
                                 Json::Value(true), Json::Value("99999999999999999999"), array()})
        EXPECT_FALSE(strictInteger(v).has_value()) << v.toStyledString();

    Json::Value answer;
    ASSERT_TRUE(parse(R"({"code":"0","data":{"config":{"game":"g","list":[1,2]}},"n":5})", answer));
    EXPECT_EQ(path(answer, {"data", "config", "game"}).asString(), "g");
    EXPECT_TRUE(path(answer, {"data", "missing", "game"}).isNull());
    EXPECT_TRUE(path(answer, {"n", "deeper"}).isNull());  // a number has no members; nothing throws
    EXPECT_EQ(element(path(answer, {"data", "config", "list"}), 1).asInt(), 2);
    EXPECT_TRUE(element(answer, 0).isNull());
    EXPECT_FALSE(answer["data"].isMember("missing"));  // reads never add members
}

TEST(JsonTextTest, ParseTable) {
    struct Case {
        std::string text;
        bool ok;
    };
    std::string deep(kMaxDepth + 1, '['), fine(kMaxDepth, '[');
    deep += std::string(kMaxDepth + 1, ']');
    fine += std::string(kMaxDepth, ']');
    const Case cases[] = {
        {"\"bare\"", true},
        {"12", true},
        {"null", true},
        {" {\"a\":[1,2,{\"b\":\"\xE4\xB8\xAD\"}]} ", true},
        {"{\"a\":[1,2", false},        // truncated
        {"{\"a\":1} trailing", false},  // extra text
        {"", false},
        {"{\"a\":\"\xC3\x28\"}", false},          // bad UTF-8
        {"\"\xED\xA0\x80\"", false},              // a surrogate
        {"\"\xC0\xAF\"", false},                  // overlong
        {"[NaN]", false},
        {"// c\n1", false},
        {fine, true},
        {deep, false},
        {std::string(100000, '['), false},
        {"[\"[[[[\"]", true},  // brackets inside text do not count
    };
    for (const auto& c : cases) {
        Json::Value v;
        std::string error;
        EXPECT_EQ(parse(c.text, v, &error), c.ok) << c.text.substr(0, 40);
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
        }
    }
    Json::Value bare;
    ASSERT_TRUE(parse("\"x\"", bare));
    EXPECT_EQ(bare.asString(), "x");
}

TEST(JsonTextTest, WritersKeepUtf8AndTheOrderAsked) {
    Json::Value v;
    v["z"] = "\xE4\xB8\xAD";
    v["a"] = 1;
    EXPECT_EQ(writeCompact(v), "{\"a\":1,\"z\":\"\xE4\xB8\xAD\"}");
    Json::Value back;
    ASSERT_TRUE(parse(writePretty(v), back));
    EXPECT_EQ(back, v);
    EXPECT_NE(writePretty(v).find('\n'), std::string::npos);
    EXPECT_EQ(writeOrderedObject({{"ad_id", "7"}, {"from_id", ""}, {"a\"b", "q\""}}),
              R"({"ad_id":"7","from_id":"","a\"b":"q\""})");
    EXPECT_EQ(writeOrderedObject({}), "{}");
}

}  // namespace
