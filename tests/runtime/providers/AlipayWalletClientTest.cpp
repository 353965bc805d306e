#include <string>

#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/URLEscaping.h"
#include "runtime/providers/ProviderRecords.h"
#include "tests/runtime/providers/ProvidersTest.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRsaKeyPair.h"

namespace {

using qz::test::TestRsaKeyPair;
using Fields = ProviderRecords::Fields;

const std::string kContent = "partner=\"demo\"&out_trade_no=\"DEMO1\"&subject=\"元宝\"&total_fee=\"6\"";
const std::string kOrder = kContent + "&sign=\"bWVyY2hhbnQ=\"&sign_type=\"RSA\"";

// The facade's split of a 9000 result: the signed text, and the signature between sign=" and the next quote.
std::pair<std::string, std::string> split(const std::string& result) {
    const std::size_t marker = result.find("&sign_type=\"");
    if (marker == std::string::npos) return {};
    const std::size_t sign = result.find("sign=\"", marker + 12);
    if (sign == std::string::npos) return {result.substr(0, marker), ""};
    const std::size_t close = result.find('"', sign + 6);
    return {result.substr(0, marker), result.substr(sign + 6, close - sign - 6)};
}

class AlipayWalletClientTest : public qz::test::ProvidersTest {
  protected:
    AlipayWalletClient& wallet = AlipayWalletClient::shared();
    std::vector<Json::Value> viaCallback;
    void pay() {
        wallet.payOrder(kOrder, "orvel-1001", [this](const Json::Value& d) { viaCallback.push_back(d); });
    }
};

TEST_F(AlipayWalletClientTest, AnOrderIsRecordedAndASignedResultVerifiesAgainstThePairsPublicKey) {
    const auto& keys = TestRsaKeyPair::shared();
    ASSERT_TRUE(keys.valid()) << keys.error();
    wallet.setSigningKeyFile(keys.privateKeyFile());
    pay();
    ASSERT_EQ(ProviderRecords::all().size(), 1u);
    EXPECT_EQ(
        ProviderRecords::all()[0],
        (ProviderRecords::Record{"wallet", "pay", Fields{{"order", kOrder}, {"scheme", "orvel-1001"}}}));

    ASSERT_TRUE(wallet.completeWithCallback(9000, "ok"));
    ASSERT_EQ(viaCallback.size(), 1u);
    const Json::Value& d = viaCallback[0];
    EXPECT_EQ(d.getMemberNames(), (std::vector<std::string>{"memo", "result", "resultStatus"}));
    EXPECT_EQ(d["resultStatus"].asString(), "9000");
    EXPECT_EQ(d["memo"].asString(), "ok");
    const auto [signedText, signature] = split(d["result"].asString());
    EXPECT_EQ(signedText, kContent) << "the wallet signs the order's content, without the merchant's sign";
    EXPECT_EQ(d["result"].asString(), kContent + "&sign_type=\"RSA\"&sign=\"" + signature + "\"");
    EXPECT_TRUE(keys.verify(signedText, signature));
    // A tampered result does not verify.
    std::string tampered = signedText;
    tampered.replace(tampered.find("\"6\""), 3, "\"600\"");
    EXPECT_FALSE(keys.verify(tampered, signature));
    EXPECT_FALSE(wallet.hasPendingOrder());
    EXPECT_FALSE(wallet.completeWithCallback(9000, "")) << "a completion with no order pending calls nothing";
    EXPECT_EQ(viaCallback.size(), 1u);
}

TEST_F(AlipayWalletClientTest, CallbackAndURLDeliveryGiveTheSameDictionary) {
    wallet.setSigningKeyFile(TestRsaKeyPair::shared().privateKeyFile());
    for (int status : {9000, 6001, 4000}) {
        pay();
        ASSERT_TRUE(wallet.completeWithCallback(status, "备注 & 100%"));
        pay();
        const auto url = wallet.resultURL(status, "备注 & 100%");
        ASSERT_TRUE(url);
        EXPECT_EQ(url->rfind("orvel-1001://safepay?resultStatus=" + std::to_string(status) + "&memo=", 0), 0u)
            << *url;
        ASSERT_TRUE(wallet.openResultURL(status, "备注 & 100%"));
        EXPECT_EQ(app->opened.back(), *url) << "the URL reaches the application delegate";
        ASSERT_EQ(app->walletResults.size(), viaCallback.size());
        EXPECT_EQ(app->walletResults.back(), viaCallback.back()) << status;
        if (status != 9000) {
            EXPECT_EQ(viaCallback.back()["result"].asString(), "");
        }
    }
    const auto handled = ProviderRecords::all().back();
    EXPECT_EQ(handled.operation, "handle-url");
    EXPECT_EQ(handled.fields[1], (std::pair<std::string, std::string>{"handled", "yes"}));
    EXPECT_FALSE(wallet.processOrderWithPaymentResult(app->opened.back(), {}))
        << "the order is over: the same URL again is refused";
}

TEST_F(AlipayWalletClientTest, WithoutAUsableKeyTheSignatureIsEmptyAndTheKeyNeverShows) {
    qz::test::TempDir dir;
    ASSERT_TRUE(dir.write("bad.pem", "-----BEGIN PRIVATE KEY-----\nnot a key\n-----END PRIVATE KEY-----\n"));
    const auto keyText = qz::test::TempDir::readFile(TestRsaKeyPair::shared().privateKeyFile());
    ASSERT_TRUE(keyText);
    nslog::beginCapture();
    for (const std::string& file : {std::string(), dir.file("missing.pem"), dir.file("bad.pem"),
                                    TestRsaKeyPair::shared().publicKeyFile()}) {
        wallet.setSigningKeyFile(file);
        pay();
        ASSERT_TRUE(wallet.completeWithCallback(9000, ""));
        EXPECT_EQ(viaCallback.back()["result"].asString(), kContent + "&sign_type=\"RSA\"&sign=\"\"") << file;
    }
    wallet.setSigningKeyFile(TestRsaKeyPair::shared().privateKeyFile());
    pay();
    ASSERT_TRUE(wallet.openResultURL(9000, ""));
    const auto lines = nslog::captured();
    nslog::endCapture();
    EXPECT_EQ(lines.size(), 3u) << "each unusable key file is named once";
    // Neither the log nor the records hold any line of the key's text.
    const std::string keyBody = keyText->substr(keyText->find('\n') + 1, 40);
    for (const auto& line : lines) EXPECT_EQ(line.find(keyBody), std::string::npos);
    EXPECT_EQ(ProviderRecords::text().find(keyBody), std::string::npos);
}

TEST_F(AlipayWalletClientTest, ALaterOrderReplacesAPendingOneAndAURLWithoutAnOrderCallsNothing) {
    pay();
    const auto url = wallet.resultURL(6001, "");
    ASSERT_TRUE(url);
    wallet.payOrder("second", "orvel-1001", [this](const Json::Value& d) { viaCallback.push_back(d); });
    ASSERT_TRUE(wallet.completeWithCallback(6001, ""));
    EXPECT_EQ(viaCallback.size(), 1u);
    int calls = 0;
    EXPECT_FALSE(wallet.processOrderWithPaymentResult(*url, [&](const Json::Value&) { ++calls; }));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(wallet.openResultURL(9000, ""));
    EXPECT_FALSE(wallet.resultURL(9000, ""));
}

}  // namespace
