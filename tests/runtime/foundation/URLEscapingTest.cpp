// The one set of escaping helpers and the strict URL parser.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runtime/foundation/NSURL.h"
#include "runtime/foundation/URLEscaping.h"

namespace {

using qz::url::QueryItems;

// escapeURL expects text that is not escaped yet. A percent sign is escaped like other unsafe
// characters, so a second call would change the result. Square brackets are escaped too, so an
// IPv6 host would not survive it.
TEST(URLEscaping, WholeURLKeepsPunctuationAndEscapesTheRest) {
    const std::string kept = "ABCXYZabcxyz0189-._~!$&'()*+,/:;=?@";
    EXPECT_EQ(qz::url::escapeURL(kept), kept);
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"%3A", "%253A"},  // escaped again
        {"a b", "a%20b"},
        {"x?q=1#frag", "x?q=1%23frag"},  // "#" would cut the query
        {"\xC3\xA9", "%C3%A9"},
        {"\"{}<>|\\^`[]", "%22%7B%7D%3C%3E%7C%5C%5E%60%5B%5D"},
        {"\n\x7f", "%0A%7F"},
    };
    for (const Case& c : cases) EXPECT_EQ(qz::url::escapeURL(c.in), c.out) << c.in;
}

TEST(URLEscaping, ComponentCannotAddOrCutParameters) {
    // Unlike escapeURL, this also escapes the characters that structure a query, while a colon and
    // slash stay readable.
    EXPECT_EQ(qz::url::escapeComponent("a&b=c+d?e"), "a%26b%3Dc%2Bd%3Fe");
    EXPECT_EQ(qz::url::escapeComponent("http://h/p"), "http://h/p");
    EXPECT_EQ(qz::url::escapeComponent("100%"), "100%25");
    const QueryItems items{{"name", "a&b=c"}, {"sp ace", "x"}};
    EXPECT_EQ(qz::url::joinQuery(items, true), "name=a%26b%3Dc&sp%20ace=x");
    // Without escaping, the value "a&b=c" reads back as a second parameter b, so only the escaped
    // form survives the round trip below.
    EXPECT_EQ(qz::url::joinQuery(items, false), "name=a&b=c&sp ace=x");
    EXPECT_EQ(qz::url::parseQuery(qz::url::joinQuery(items, true)), items);
}

TEST(URLEscaping, FormEncoding) {
    // Form encoding writes a space as a plus sign and escapes the slash, which escapeComponent
    // leaves alone.
    EXPECT_EQ(qz::url::formEncode("a &/"), "a+%26%2F");
    EXPECT_EQ(qz::url::formEncode("\xE4\xB8\xAD"), "%E4%B8%AD");
    EXPECT_EQ(qz::url::formEncode("-._~"), "-._~");
    EXPECT_EQ(qz::url::formEncode(""), "");
}

TEST(URLEscaping, DecodingChecksEscapesAndUtf8) {
    EXPECT_EQ(qz::url::percentDecode("%E4%B8%AD"), std::optional<std::string>("\xE4\xB8\xAD"));
    EXPECT_EQ(qz::url::percentDecode("%253A"), std::optional<std::string>("%3A"));
    EXPECT_EQ(qz::url::percentDecode("a+b"), std::optional<std::string>("a+b"));
    // A plus sign means a space only when the second argument asks for it.
    EXPECT_EQ(qz::url::percentDecode("a+b", true), std::optional<std::string>("a b"));
    // The first three are broken escapes. The rest decode to bytes that are not UTF-8: a lead byte
    // alone, an overlong slash, a surrogate, and a value above U+10FFFF.
    for (const char* bad : {"%zz", "%4", "%", "%C3", "%C0%AF", "%ED%A0%80", "%F5%80%80%80"})
        EXPECT_FALSE(qz::url::percentDecode(bad)) << bad;
}

TEST(URLEscaping, QueryParserKeepsOrderAndDuplicates) {
    const QueryItems expected{{"a", "1"}, {"b", ""}, {"a", "2"}, {"c", ""}, {"x", "A=B"}, {"y", "%zz"}};
    // The empty piece between the two ampersands is dropped, and c without an equals sign gets an
    // empty value. x splits at its first equals sign, giving "A=B". The broken %zz stays as text,
    // where percentDecode would refuse it.
    EXPECT_EQ(qz::url::parseQuery("a=1&b=&a=2&&c&x=%41=B&y=%zz"), expected);
    EXPECT_TRUE(qz::url::parseQuery("").empty());
}

TEST(NSURLParse, Parts) {
    // Parts come back as written: the host keeps its capitals and the path keeps its %20.
    auto url = NSURL::URLWithString("http://user@Example.COM:8080/p/a%20b?q=1&r#frag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "http");
    EXPECT_EQ(url->user(), "user");
    EXPECT_EQ(url->host(), "Example.COM");
    EXPECT_EQ(url->port(), 8080);
    EXPECT_EQ(url->path(), "/p/a%20b");
    EXPECT_EQ(url->query(), "q=1&r");
    EXPECT_EQ(url->fragment(), "frag");
    EXPECT_TRUE(url->isHTTP());

    auto pay = NSURL::URLWithString("PAY://result?x=1");
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->scheme(), "PAY");
    EXPECT_NE(pay->scheme(), "pay");
    EXPECT_EQ(pay->host(), "result");
    // A missing port reads as -1, not as a default for the scheme.
    EXPECT_EQ(pay->port(), -1);
    EXPECT_FALSE(pay->isHTTP());

    auto v6 = NSURL::URLWithString("https://[::1]:443/");
    ASSERT_TRUE(v6);
    // The brackets only delimit the address and are not part of the host.
    EXPECT_EQ(v6->host(), "::1");
    EXPECT_EQ(v6->port(), 443);

    auto relative = NSURL::URLWithString("/a/b?c");
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->scheme(), "");
    EXPECT_EQ(relative->path(), "/a/b");
    EXPECT_FALSE(relative->isHTTP());
}

TEST(NSURLParse, RefusesWhatIsNoURL) {
    // Among these are a port above 65535, a scheme starting with a digit, an unclosed bracket, a
    // second "#" and raw characters that should have been escaped.
    for (const char* bad : {"", "http://a b/", "http://h:99999/", "http://h:12a/", "http://h/%zz", "http://h/\xC3\xA9",
                            "1http://x", "http://[::1/", "http://h/a#b#c", "http://h/\"x\"",
                            "http://h/{}"}) {
        EXPECT_FALSE(NSURL::URLWithString(bad)) << bad;
    }
    // Both of these parse, so callers need isHTTP() as well; it wants an http or https scheme and
    // a host.
    EXPECT_FALSE(NSURL::URLWithString("http:///path")->isHTTP());  // no host
    EXPECT_FALSE(NSURL::URLWithString("ftp://h/")->isHTTP());
}

}  // namespace
