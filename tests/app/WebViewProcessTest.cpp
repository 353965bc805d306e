// The web view overlay in the real qzhost: a script shows a page of a loopback HTTP peer over the game, and a
// UI driver script finds the web view on the GL view and follows links as a player would tap them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/HostProcess.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/TempDir.h"

using qz::test::buildProgram;
using qz::test::contains;
using qz::test::occurrences;
using qz::test::HttpPeer;
using qz::test::runProcess;
using qz::test::TempDir;

namespace {

// The lines of the output that begin with `prefix`, without it.
std::vector<std::string> linesStartingWith(const std::string& output, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    }
    return out;
}

qz::test::ProcessResult runHost(TempDir& work, const std::string& script, const std::string& driver) {
    EXPECT_TRUE(work.write("bundle/scripts/main.lua", script));
    EXPECT_TRUE(work.write("driver.txt", driver));
    auto result = runProcess(buildProgram("qzhost"),
                             {"--bundle", work.file("bundle"), "--home", work.file("home"), "--driver-script",
                              work.file("driver.txt")},
                             60);
    EXPECT_FALSE(result.timedOut) << result.output;
    for (const char* report : {"ThreadSanitizer", "AddressSanitizer", "LeakSanitizer", "runtime error:"}) {
        EXPECT_FALSE(contains(result.output, report)) << result.output;
    }
    return result;
}

constexpr const char* kSay = R"(
function say(text)
    print(text)
    io.stdout:flush()
end
function failure(f)
    local ok, e = pcall(f)
    say('error ' .. (ok and 'none' or tostring(e):gsub('\n', ' ')))
end
)";

}  // namespace

TEST(WebViewProcess, AScriptsPageOverTheGameFollowsOnlyThePolicysLinks) {
    HttpPeer peer;
    ASSERT_TRUE(peer.running()) << peer.error();
    peer.addFile("/page", "<html>page</html>");
    peer.addFile("/b", "<html>b</html>");
    peer.addFile("/c", "<html>c</html>");
    peer.addFile("/a", "<html>a</html>");
    const std::string base = peer.baseUrl();

    TempDir work("webview");
    const std::string script = "PEER = '" + base + "'\n" + kSay + R"(
local web = CCWebView:new()
say('init ' .. tostring(web:init()) .. ' activity [' .. web:getActivityName() .. ']')
web:showWebView(PEER .. '/page', 20.75, 30, 400, 240)
-- None of these loads: the page asked for above goes on loading.
web:updateURL('file:///etc/passwd')
web:updateURL('data:text/html,x')
web:updateURL('javascript:alert(1)')
web:updateURL('no url at all')

failure(function() CCWebView:create(1, 2) end)
failure(function() CCWebView:new({}) end)
failure(function() web:showWebView(PEER, 1, 2, 3) end)
failure(function() web:showWebView(PEER, 'x', 2, 3, 4) end)
failure(function() web:updateURL({}) end)
failure(function() web:removeWebView(1) end)
local gone = CCWebView:new('ignored')
gone:delete()
failure(function() gone:init() end)
say('made ' .. tolua.type(CCWebView:create('x')) .. ' ' .. tolua.type(CCWebView()) .. ' '
    .. tolua.type(CCWebView:new_local('y')))
)";

    // Each link the page offers, and where the web view is after it. Loads that are refused keep page /b.
    struct Link {
        std::string url;
        std::string shownAfter;
    };
    const std::string b = base + "/b";
    const std::vector<Link> links = {
        {base + "/b", b},                                // plain http: in place
        {"open:" + base + "/c", b},                      // to the system browser, page kept
        {"open:https://news.example.com/today?x=1", b},  // the same over https
        {"itms-services://?action=download-manifest&url=https://d.example.com/m.plist", b},  // installer
        {"open:itms-services://?action=download-manifest", b},  // scheme "open": nothing
        {base + "/a?open:b", b},                                // "open:" inside: nothing
        {"open:tel:10086", b},
        {"open:file:///etc/passwd", b},
        {"open:orvel-1001://safepay?resultStatus=9000", b},  // the application's return scheme
        {"orvel-1001://safepay?resultStatus=9000&memo=itms-services:", b},
        {"orvel-1001://safepay?resultStatus=9000", b},
        {"file:///etc/passwd", b},
        {"data:text/html,hello", b},
        {"javascript:alert(1)", b},
    };
    std::string driver =
        "web-wait class=UIWebView\n"
        "web-expect-url class=UIWebView " +
        base +
        "/page\n"
        "dump\n";
    for (const auto& link : links) {
        driver += "web-follow class=UIWebView \"" + link.url + "\"\n";
        driver += "web-wait class=UIWebView\n";
        driver += "web-expect-url class=UIWebView " + link.shownAfter + "\n";
    }
    driver += "opened-urls\n";

    auto result = runHost(work, script, driver);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string& out = result.output;

    EXPECT_TRUE(contains(out, "init true activity []\n")) << out;
    // On the GL view at the script's frame (x as a float), the page scaled to fit, clear, with its delegate;
    // its scroll view does not bounce.
    EXPECT_TRUE(contains(out, "  EAGLView [RootViewController] frame=(0,0,568,320)")) << out;
    EXPECT_TRUE(contains(out, "    UIWebView frame=(20.75,30,400,240) url=\"" + base +
                                  "/page\" status=200 history=1/1 fit clear delegate\n"))
        << out;
    EXPECT_TRUE(contains(out,
                         "      UIScrollView name=webScrollView frame=(20.75,30,400,240) offset=(0,0) "
                         "content=(0,0) no-bounce\n"))
        << out;

    // Only the two http(s) targets and the real install link went to the system.
    EXPECT_EQ(linesStartingWith(out, "opened "),
              (std::vector<std::string>{
                  base + "/c", "https://news.example.com/today?x=1",
                  "itms-services://?action=download-manifest&url=https://d.example.com/m.plist"}))
        << out;
    // The peer saw the page and the one link that loads in place, nothing else (refused loads are not sent,
    // and nothing opened outside is fetched).
    std::vector<std::string> paths;
    for (const auto& r : peer.requests()) paths.push_back(r.method + " " + r.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"GET /page", "GET /b"}));

    // The policy's log lines for every address asked about.
    EXPECT_TRUE(contains(out, "url =" + base + "/page\n")) << out;
    EXPECT_TRUE(contains(out, "mainUrl => " + base + "/a?open:b\n")) << out;
    EXPECT_TRUE(contains(out, "url =javascript:alert(1)\n")) << out;
    EXPECT_EQ(occurrences(out, "CCWebView: not loaded, only http and https addresses load"), 4u) << out;

    // Argument errors name the method; the method does not run.
    const std::vector<std::string> errors = linesStartingWith(out, "error ");
    const std::vector<std::string> expected = {
        "error in function 'create'.",       "error in function 'new'.",
        "error in function 'showWebView'.",  "error in function 'showWebView'.",
        "error in function 'updateURL'.",    "error in function 'removeWebView'.",
        "invalid 'self' in function 'init'",
    };
    ASSERT_EQ(errors.size(), expected.size()) << out;
    for (std::size_t i = 0; i < errors.size(); ++i)
        EXPECT_TRUE(contains(errors[i], expected[i])) << errors[i];
    EXPECT_TRUE(contains(out, "made CCWebView CCWebView CCWebView\n")) << out;
}

TEST(WebViewProcess, AnUntrustedHttpsPageDoesNotLoad) {
    auto peer = HttpPeer::https();
    ASSERT_TRUE(peer->running()) << peer->error();
    peer->addFile("/page", "<html>secret</html>");
    TempDir work("webview-tls");
    const std::string script =
        std::string(kSay) + "CCWebView:new():showWebView('" + peer->url("/page") + "', 0, 0, 300, 200)\n";
    auto result = runHost(work, script,
                          "web-wait class=UIWebView\n"
                          "web-expect-url class=UIWebView \"\"\n");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(peer->requestCount(), 0u);
}
