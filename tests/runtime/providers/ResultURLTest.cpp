// Result URLs are outside input: every provider refuses whatever is not exactly its own form, calls nothing
// and keeps its open payment for the real answer.
#include <functional>
#include <string>
#include <vector>

#include "runtime/providers/ProviderRecords.h"
#include "runtime/providers/ProviderResultURL.h"
#include "tests/runtime/providers/ProvidersTest.h"

namespace {

struct Provider {
    const char* name;
    std::string host;
    std::vector<std::pair<std::string, std::string>> pieces;  // a good result, in order
    std::string numeric;                                      // the integer field
    std::string text;                                         // a free-text field
};

std::string urlOf(const std::string& host, const std::vector<std::pair<std::string, std::string>>& pieces) {
    std::string url = "orvel-1001://" + host + "?";
    for (std::size_t i = 0; i < pieces.size(); ++i)
        url += (i ? "&" : "") + pieces[i].first + "=" + pieces[i].second;
    return url;
}

// Every way the table breaks a good URL.
std::vector<std::pair<std::string, std::string>> badURLs(const Provider& p) {
    std::vector<std::pair<std::string, std::string>> out;
    const std::string good = urlOf(p.host, p.pieces);
    const std::string query = good.substr(good.find('?'));
    auto with = [&](const std::string& name, const std::string& value) {
        auto pieces = p.pieces;
        for (auto& [n, v] : pieces)
            if (n == name) v = value;
        return urlOf(p.host, pieces);
    };
    std::string upper = p.host;
    upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
    out.push_back({"empty", ""});
    out.push_back({"not a URL", "not a url"});
    out.push_back({"host in other case", "orvel-1001://" + upper + query});
    out.push_back({"longer host", "orvel-1001://" + p.host + "x" + query});
    out.push_back({"other provider's host",
                   "orvel-1001://" + std::string(p.host == "pay" ? "safepay" : "pay") + query});
    out.push_back({"path", "orvel-1001://" + p.host + "/" + query});
    out.push_back({"port", "orvel-1001://" + p.host + ":80" + query});
    out.push_back({"user", "orvel-1001://u@" + p.host + query});
    out.push_back({"fragment", good + "#f"});
    out.push_back({"no query", "orvel-1001://" + p.host});
    out.push_back({"no scheme", "//" + p.host + query});
    for (std::size_t i = 0; i < p.pieces.size(); ++i) {
        auto pieces = p.pieces;
        pieces.erase(pieces.begin() + static_cast<long>(i));
        out.push_back({"missing " + p.pieces[i].first, urlOf(p.host, pieces)});
    }
    out.push_back({"repeated key", good + "&" + p.pieces[0].first + "=" + p.pieces[0].second});
    out.push_back({"repeated numeric key", good + "&" + p.numeric + "=0"});
    out.push_back({"unknown key", good + "&extra=1"});
    out.push_back({"empty piece", good + "&"});
    out.push_back({"piece without =", good + "&" + p.text});
    out.push_back(
        {"escaped name", good.substr(0, good.find('?') + 1) + "%72" + good.substr(good.find('?') + 2)});
    for (const char* n : {"", "x", "9000x", "+1", " 1", "1 ", "0x10", "1.5", "1e3", "--1", "-", "2147483648",
                          "-2147483649", "99999999999"})
        out.push_back({p.numeric + "=\"" + n + "\"", with(p.numeric, n)});
    for (const char* t : {"%G1", "%4", "%", "%C3%28", "%ED%A0%80", "%C0%AF", "%F4%90%80%80", "%FF", "%00",
                          "元", "a b", "a\"b"})
        out.push_back({p.text + "=\"" + t + "\"", with(p.text, t)});
    out.push_back({"very long", with(p.text, std::string(ProviderResultURL::kMaxLength, 'a'))});
    return out;
}

class ResultURLTest : public qz::test::ProvidersTest {};

TEST_F(ResultURLTest, EveryMalformedResultIsRefusedAndCallsNothing) {
    int walletCalls = 0;
    auto& wallet = AlipayWalletClient::shared();
    auto& tenpay = TenpayClient::shared();
    auto& wechat = WeChatClient::shared();
    wallet.payOrder("o", "orvel-1001", {});
    Json::Value d(Json::objectValue);
    for (const char* k :
         {"token_id", "bargainor_id", "client_notifyurl", "pay_delegate", "pay_did_finish_selector"})
        d[k] = "T1";
    ASSERT_TRUE(tenpay.pay(d, app->tenpayFinish()));

    const Provider providers[] = {
        {"wallet",
         "safepay",
         {{"resultStatus", "9000"}, {"memo", "m"}, {"result", "r"}},
         "resultStatus",
         "memo"},
        {"tenpay",
         "payresult",
         {{"result", "success"}, {"retcode", "0"}, {"retmsg", "ok"}, {"sp_data", "T1"}},
         "retcode",
         "retmsg"},
        {"wechat", "pay", {{"kind", "pay"}, {"errCode", "0"}, {"errStr", "ok"}}, "errCode", "errStr"},
    };
    auto handle = [&](const Provider& p, const std::string& url) {
        if (std::string(p.name) == "wallet")
            return wallet.processOrderWithPaymentResult(url, [&](const Json::Value&) { ++walletCalls; });
        if (std::string(p.name) == "tenpay") return tenpay.handleURL(url);
        return wechat.handleOpenURL(url, app->wechat);
    };
    for (const auto& p : providers) {
        const auto cases = badURLs(p);
        for (const auto& [what, url] : cases) {
            EXPECT_FALSE(handle(p, url)) << p.name << ": " << what << ": " << url;
            EXPECT_EQ(ProviderRecords::all().back().fields[1],
                      (std::pair<std::string, std::string>{"handled", "no"}))
                << p.name << ": " << what;
        }
        EXPECT_EQ(walletCalls + app->tenpayFinishes.size() + app->wechat->responses.size(), 0u) << p.name;
    }
    // The wechat kind is one of the two.
    EXPECT_FALSE(wechat.handleOpenURL("orvel-1001://pay?kind=auth&errCode=0&errStr=", app->wechat));
    // A URL far beyond the bound is refused and kept short in the records.
    const std::string huge =
        urlOf("pay", {{"kind", "pay"}, {"errCode", "0"}, {"errStr", std::string(1 << 20, 'a')}});
    EXPECT_FALSE(wechat.handleOpenURL(huge, app->wechat));
    EXPECT_LT(ProviderRecords::all().back().fields[0].second.size(), ProviderResultURL::kMaxLength + 64);

    // The payments are still open: their good results, escapes included, are handled once.
    EXPECT_TRUE(handle(providers[0], "orvel-1001://safepay?resultStatus=-1&memo=%E5%85%83%20%26&result="));
    EXPECT_TRUE(
        handle(providers[1], "orvel-1001://payresult?retcode=2147483647&result=&sp_data=T1&retmsg=a+b"));
    EXPECT_TRUE(handle(providers[2], "orvel-1001://pay?errStr=&errCode=-2147483648&kind=message"));
    EXPECT_EQ(walletCalls, 1);
    EXPECT_EQ(app->tenpayFinishes, (std::vector<std::pair<int, std::string>>{{2147483647, "a+b"}}))
        << "names in any order; a + stays a +";
    ASSERT_EQ(app->wechat->responses.size(), 1u);
    EXPECT_EQ(app->wechat->responses[0].errorCode, INT32_MIN);
}

}  // namespace
