// The store purchase bridge through its script module: real Lua scripts on the engine's state, frames from
// the real frame driver on the virtual clock (so the 0.1 s receipt check runs exactly as time is advanced),
// the payment-queue stand-in with its state file in a temporary home, and the recorded alerts.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/engine/CCDirector.h"
#include "runtime/engine/CCLog.h"
#include "runtime/foundation/Clock.h"
#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/storekit/SKPaymentQueue.h"
#include "runtime/uikit/UIAlertView.h"
#include "sources/ios/appstore/IapReceiptController.h"
#include "sources/ios/appstore/IapReceiptController_luabinding.h"
#include "sources/ios/appstore/QzIapController.h"
#include "tests/support/LuaTest.h"
#include "tests/support/TempDir.h"

namespace {

using Outcome = SKPaymentQueue::Outcome;

constexpr const char* kSuccess = "已经成功购买,返回金币需要一段时间，请稍等片刻..！";

std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// The scripts as a game would write them: every callback is written to `log` as one line.
constexpr const char* kGameScript = R"(
log = {}
iap = IapReceiptController:Shared()
function onIap(t)
  if t.dataType == 'buyResult' then
    log[#log + 1] = 'buy ' .. tostring(t.Data) .. ':' .. type(t.Data)
  elseif t.dataType == 'receiptData' then
    log[#log + 1] = 'receipt ' .. t.receiptData
  else
    log[#log + 1] = 'unexpected ' .. tostring(t.dataType)
  end
end
)";

class IapReceiptControllerTest : public qz::test::LuaTest {
  protected:
    void SetUp() override {
        NSRunLoop::mainRunLoop().reset();
        NSSetHomeDirectory(home.path());
        SKPaymentQueue::resetStore();
        UIAlertView::resetRecords();
        nslog::beginCapture();
        Clock::useVirtual();
        cocos2d::CCDirector::sharedDirector()->startAnimation();
        SKPaymentQueue::setOutcomeForProduct("gold", Outcome::purchasedWithReceipt(bytes("gold")));
        SKPaymentQueue::setOutcomeForProduct("gem", Outcome::purchasedWithReceipt(bytes("gem")));
        SKPaymentQueue::setOutcomeForProduct("pearl", Outcome::purchasedWithReceipt(bytes("pearl")));
        launch();
    }

    void TearDown() override {
        IapReceiptController::purgeShared();
        SKPaymentQueue::resetStore();
        cocos2d::CCDirector::sharedDirector()->stopAnimation();
        NSRunLoop::mainRunLoop().reset();
        Clock::useReal();
        UIAlertView::resetRecords();
        nslog::endCapture();
        LuaTest::TearDown();
    }

    // A fresh script state that opens the module and runs the game script; the handler is registered
    // unless told otherwise.
    void launch(bool registerHandler = true) {
        LuaTest::SetUp();
        ASSERT_EQ(luaopen_IapReceiptController_luabinding(L), 1);
        lua_settop(L, 0);
        ASSERT_EQ(run(kGameScript), "");
        if (registerHandler) {
            ASSERT_EQ(run("iap:registerScriptHandler(onIap)"), "");
        }
    }

    // The process ends and starts again: the bridge and the scripts are gone, the store keeps its file.
    void relaunch(bool registerHandler = true) {
        IapReceiptController::purgeShared();
        SKPaymentQueue::simulateRelaunch();
        LuaTest::TearDown();
        launch(registerHandler);
    }

    // Lets `seconds` of frames pass, with every store delivery that falls in between.
    void pass(double seconds = 0.35) {
        NSRunLoop::mainRunLoop().advance(seconds);
        while (NSRunLoop::mainRunLoop().runOnce(NSDefaultRunLoopMode, 0) > 0) {
        }
    }

    // The script's log since the last call, joined by ";".
    std::string takeLog() {
        const std::string joined = eval("table.concat(log, ';')");
        run("log = {}");
        return joined;
    }

    static QzIapController* store() { return QzIapController::sharedController(); }
    static std::vector<std::string> storeProducts() {
        std::vector<std::string> products;
        for (const auto& t : SKPaymentQueue::defaultQueue()->transactions()) {
            products.push_back(t->payment()->productIdentifier());
        }
        return products;
    }
    static bool finished(const std::string& transactionId) {
        const auto calls = SKPaymentQueue::callLog();
        return std::find(calls.begin(), calls.end(), "finishTransaction " + transactionId) != calls.end();
    }
    static bool addedPayment(const std::string& product) {
        const auto calls = SKPaymentQueue::callLog();
        return std::find(calls.begin(), calls.end(), "addPayment " + product) != calls.end();
    }
    static std::vector<std::string> alertMessages() {
        std::vector<std::string> messages;
        for (const auto& a : UIAlertView::shownAlerts()) messages.push_back(a->message());
        return messages;
    }
    static bool nslogged(const std::string& line) {
        const auto lines = nslog::captured();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(line) != std::string::npos; });
    }

    qz::test::TempDir home{"iap"};
};

TEST_F(IapReceiptControllerTest, EachVerdictFinishesOrKeepsTheTransactionWhoseReceiptIsOut) {
    struct Row {
        const char* verdict;
        const char* logLine;
        bool finishes;
    };
    const Row rows[] = {
        {"1", "验证收据通过", true},  {"-3", "重复通知", true},          {"error repeat", "重复通知", true},
        {"0", "收据验证失败", false}, {"-1", "收据验证未知错误", false}, {"-2", "收据验证产品不存在", false},
        {"2", "返回异常！", false},   {"", "返回异常！", false},         {"1 ", "返回异常！", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("verdict '") + row.verdict + "'");
        UIAlertView::resetRecords();
        ASSERT_EQ(run("iap:buyIapItem('gold')"), "");
        EXPECT_TRUE(addedPayment("gold"));
        pass();
        EXPECT_EQ(takeLog(), "buy false:boolean;receipt Z29sZA==");
        ASSERT_EQ(alertMessages(), std::vector<std::string>{kSuccess});
        const auto alert = UIAlertView::lastShownAlert();
        EXPECT_EQ(alert->title(), "提示");
        EXPECT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "关闭");
        EXPECT_TRUE(alert->pressButtonWithTitle("关闭"));

        ASSERT_TRUE(store()->curTransaction());
        const std::string id = store()->curTransaction()->transactionIdentifier();
        EXPECT_FALSE(finished(id));  // never before the verdict
        EXPECT_TRUE(IapReceiptController::Shared()->isWaitingForVerdict());

        cocos2d::CCLogCapture::clear();
        ASSERT_EQ(run(std::string("iap:receierReceiptCheckResultByLua('") + row.verdict + "')"), "");
        const auto lines = cocos2d::CCLogCapture::lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], std::string("Cocos2d: ") + row.logLine);
        EXPECT_EQ(lines.back(), "Cocos2d: receierCheckResult!!!!!");

        EXPECT_EQ(finished(id), row.finishes);
        EXPECT_TRUE(store()->payArray().empty());
        EXPECT_FALSE(store()->curTransaction());
        EXPECT_FALSE(store()->isRequestedBuy());
        EXPECT_FALSE(IapReceiptController::Shared()->isWaitingForVerdict());
        pass();
        EXPECT_EQ(takeLog(), "");  // a kept transaction is not sent again in this run
    }
    // The kept ones stay with the store, one per kept verdict.
    EXPECT_EQ(storeProducts(), std::vector<std::string>(6, "gold"));
}

TEST_F(IapReceiptControllerTest, FailedAndCancelledPurchasesAlertAndAreFinishedWithoutAReceipt) {
    struct Row {
        Outcome outcome;
        const char* message;
        const char* systemLog;  // "" when nothing is logged
    };
    const Row rows[] = {
        {Outcome::failed(0), "购买失败,未知错误!", "error.code = SKErrorUnknown"},
        {Outcome::failed(1), "购买失败,客户拒绝购买请求!",
         "error.code = SKErrorClientInvalid , client is not allowed to issue the request, etc."},
        {Outcome::cancelled(), "购买失败,用户取消请求!",
         "error.code = SKErrorPaymentCancelled , user cancelled the request, etc."},
        {Outcome::failed(3), "购买失败,购买产品无效!",
         "error.code = SKErrorPaymentInvalid , purchase identifier was invalid, etc."},
        {Outcome::failed(4), "购买失败,该设备不允许购买!",
         "error.code = SKErrorPaymentNotAllowed , this device is not allowed to make the payment"},
        {Outcome::failed(5), "购买失败,购买产品不存在!",
         "error.code = SKErrorStoreProductNotAvailable , Product is not available in the current storefront"},
        {Outcome::failed(17), "购买失败!", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        UIAlertView::resetRecords();
        nslog::beginCapture();
        SKPaymentQueue::setOutcomeForProduct("coin", row.outcome);
        ASSERT_EQ(run("iap:buyIapItem('coin')"), "");
        pass();
        EXPECT_EQ(takeLog(), "buy true:boolean");
        ASSERT_EQ(alertMessages(), std::vector<std::string>{row.message});
        EXPECT_EQ(UIAlertView::lastShownAlert()->title(), "提示");
        EXPECT_EQ(UIAlertView::lastShownAlert()->buttonTitleAtIndex(0), "关闭");
        EXPECT_EQ(UIAlertView::lastShownAlert()->numberOfButtons(), 1);
        if (*row.systemLog) {
            EXPECT_TRUE(nslogged(row.systemLog));
        }
        EXPECT_TRUE(storeProducts().empty());  // finished at once
        EXPECT_TRUE(store()->payArray().empty());
    }
}

TEST_F(IapReceiptControllerTest, RestoredTransactionsAreFinishedAndAKeptPurchaseIsRetriedWhenRestoreEnds) {
    SKPaymentQueue::setRestorableProducts({"vip", "skin"});
    ASSERT_EQ(run("iap:restoreCompletedTransactions()"), "");
    pass();
    EXPECT_EQ(takeLog(), "buy true:boolean;buy true:boolean");
    EXPECT_TRUE(alertMessages().empty());
    EXPECT_TRUE(storeProducts().empty());
    EXPECT_TRUE(store()->payArray().empty());

    // A purchase the server could not verify stays with the store; when a restore ends, the bridge walks the
    // queue again and the receipt goes out once more.
    SKPaymentQueue::setRestorableProducts({});
    ASSERT_EQ(run("iap:buyIapItem('gold')"), "");
    pass();
    EXPECT_EQ(takeLog(), "buy false:boolean;receipt Z29sZA==");
    ASSERT_EQ(run("iap:receierReceiptCheckResultByLua('-1')"), "");
    pass();
    EXPECT_EQ(takeLog(), "");
    ASSERT_EQ(run("iap:restoreCompletedTransactions()"), "");
    pass();
    EXPECT_EQ(takeLog(), "buy false:boolean;receipt Z29sZA==");
    EXPECT_EQ(alertMessages(), std::vector<std::string>{kSuccess});  // no purchase since the verdict
    ASSERT_EQ(run("iap:receierReceiptCheckResultByLua('1')"), "");
    EXPECT_TRUE(storeProducts().empty());
}

TEST_F(IapReceiptControllerTest, AnUnfinishedPurchaseComesBackAfterARelaunchWithoutTheSuccessAlert) {
    ASSERT_EQ(run("iap:buyIapItem('gold')"), "");
    pass();
    EXPECT_EQ(takeLog(), "buy false:boolean;receipt Z29sZA==");
    ASSERT_EQ(run("iap:receierReceiptCheckResultByLua('0')"), "");

    // Kept by the verdict.
    relaunch();
    UIAlertView::resetRecords();
    pass();
    EXPECT_EQ(takeLog(), "buy false:boolean;receipt Z29sZA==");
    EXPECT_TRUE(alertMessages().empty());

    // The process ends while the receipt is out with the scripts, before any verdict.
    relaunch();
    pass();
    EXPECT_EQ(takeLog(), "buy false:boolean;receipt Z29sZA==");
    EXPECT_TRUE(alertMessages().empty());

    // A purchase that completed while the game was not running arrives at the next start.
    ASSERT_EQ(run("iap:receierReceiptCheckResultByLua('1')"), "");
    SKPaymentQueue::setOutcomeForProduct("gem", Outcome::pending());
    ASSERT_EQ(run("iap:buyIapItem('gem')"), "");
    pass();
    EXPECT_EQ(takeLog(), "");
    relaunch();
    const auto pending = SKPaymentQueue::defaultQueue()->transactions();
    ASSERT_EQ(pending.size(), 1u);
    ASSERT_TRUE(SKPaymentQueue::defaultQueue()->simulateTransactionOutcome(
        pending[0]->transactionIdentifier(), Outcome::purchasedWithReceipt(bytes("gem"))));
    pass();
    EXPECT_EQ(takeLog(), "buy false:boolean;receipt Z2Vt");
    ASSERT_EQ(run("iap:receierReceiptCheckResultByLua('error repeat')"), "");

    // Finished for good: nothing comes back.
    relaunch();
    pass();
    EXPECT_EQ(takeLog(), "");
    EXPECT_TRUE(storeProducts().empty());
}

TEST_F(IapReceiptControllerTest, PurchasesInFlightGoOutOneAtATimeNewestFirst) {
    ASSERT_EQ(run("iap:buyIapItem('gold'); iap:buyIapItem('gem')"), "");
    pass();
    EXPECT_EQ(takeLog(), "buy false:boolean;buy false:boolean;receipt Z2Vt");
    EXPECT_EQ(alertMessages(), (std::vector<std::string>{kSuccess, kSuccess}));

    // While a receipt is out, a further completion is only queued, yet its buy result reaches the script.
    ASSERT_EQ(run("iap:buyIapItem('pearl')"), "");
    pass(1);
    EXPECT_EQ(takeLog(), "buy false:boolean");

    ASSERT_EQ(run("iap:receierReceiptCheckResultByLua('1')"), "");
    pass();
    EXPECT_EQ(takeLog(), "receipt cGVhcmw=");
    ASSERT_EQ(run("iap:receierReceiptCheckResultByLua('0')"), "");
    pass();
    EXPECT_EQ(takeLog(), "receipt Z29sZA==");
    ASSERT_EQ(run("iap:receierReceiptCheckResultByLua('-3')"), "");
    pass();
    EXPECT_EQ(takeLog(), "");
    EXPECT_EQ(storeProducts(), std::vector<std::string>{"pearl"});
}

TEST_F(IapReceiptControllerTest, OneReceiptGoesOutPerCheckEveryTenthOfASecond) {
    // The scripts answer inside the callback, so every check after the first finds the next receipt.
    ASSERT_EQ(run("iap:registerScriptHandler(function(t) onIap(t)\n"
                  "  if t.dataType == 'receiptData' then iap:receierReceiptCheckResultByLua('1') end end)"),
              "");
    ASSERT_EQ(run("iap:buyIapItem('gold'); iap:buyIapItem('gem'); iap:buyIapItem('pearl')"), "");
    std::vector<double> sentAt;
    for (int frame = 0; frame < 120 && sentAt.size() < 3; ++frame) {
        NSRunLoop::mainRunLoop().advance(1.0 / 60);
        const std::string log = takeLog();
        for (std::size_t at = log.find("receipt "); at != std::string::npos;
             at = log.find("receipt ", at + 1)) {
            sentAt.push_back(Clock::now());
        }
    }
    ASSERT_EQ(sentAt.size(), 3u);
    for (std::size_t i = 1; i < sentAt.size(); ++i) {
        EXPECT_GE(sentAt[i] - sentAt[i - 1], 0.1 - 1e-6);
        EXPECT_LE(sentAt[i] - sentAt[i - 1], 0.1 + 1.0 / 60 + 1e-6);
    }
    EXPECT_TRUE(storeProducts().empty());
}

TEST_F(IapReceiptControllerTest, ReceiptsAreBase64InLinesOf64CharactersJoinedByCrLf) {
    std::vector<std::uint8_t> big(200);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 37 + 11);
    // The same bytes encoded in one piece, then cut into lines.
    std::string whole(4 * ((big.size() + 2) / 3), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(whole.data()), big.data(), static_cast<int>(big.size()));
    std::string bigText;
    for (std::size_t at = 0; at < whole.size(); at += 64)
        bigText += (at ? "\r\n" : "") + whole.substr(at, 64);

    struct Row {
        std::vector<std::uint8_t> receipt;
        std::string text;
    };
    const Row rows[] = {
        {std::vector<std::uint8_t>(48, 0xFF), std::string(64, '/')},
        {std::vector<std::uint8_t>(49, 0xFF), std::string(64, '/') + "\r\n/w=="},
        {bytes(std::string("\0\1\2", 3)), "AAEC"},
        {big, bigText},
    };
    run("receipts = {}; iap:registerScriptHandler(function(t) receipts[#receipts + 1] = t.receiptData end)");
    int n = 0;
    for (const Row& row : rows) {
        SKPaymentQueue::setOutcomeForProduct("gold", Outcome::purchasedWithReceipt(row.receipt));
        ASSERT_EQ(run("iap:buyIapItem('gold')"), "");
        pass();
        ++n;
        lua_getglobal(L, "receipts");
        lua_rawgeti(L, -1, n);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        EXPECT_EQ(std::string(text ? text : "<none>", length), row.text)
            << "receipt of " << row.receipt.size();
        lua_pop(L, 2);
        ASSERT_EQ(run("iap:receierReceiptCheckResultByLua('1')"), "");
    }
}

// Mend: without a handler the receipt is kept, not lost behind a verdict that cannot come.
TEST_F(IapReceiptControllerTest, AReceiptWaitsForAHandlerAndAStrayVerdictFinishesNothing) {
    relaunch(/*registerHandler=*/false);
    ASSERT_EQ(run("iap:buyIapItem('gold')"), "");
    pass(1);
    EXPECT_EQ(takeLog(), "");  // the buy result has nowhere to go
    EXPECT_FALSE(IapReceiptController::Shared()->isWaitingForVerdict());

    // A verdict while no receipt is out leaves the purchase alone.
    ASSERT_EQ(run("iap:receierReceiptCheckResultByLua('1')"), "");
    EXPECT_EQ(storeProducts(), std::vector<std::string>{"gold"});
    EXPECT_EQ(store()->payArray().size(), 1u);

    ASSERT_EQ(run("iap:registerScriptHandler(onIap)"), "");
    pass();
    EXPECT_EQ(takeLog(), "receipt Z29sZA==");
    ASSERT_EQ(run("iap:receierReceiptCheckResultByLua('1')"), "");
    EXPECT_TRUE(storeProducts().empty());

    // A second registration replaces the first.
    ASSERT_EQ(run("other = {}; iap:registerScriptHandler(function(t) other[#other + 1] = t.dataType end)"),
              "");
    ASSERT_EQ(run("iap:buyIapItem('gem')"), "");
    pass();
    EXPECT_EQ(takeLog(), "");
    EXPECT_EQ(eval("table.concat(other, ',')"), "buyResult,receiptData");
}

// Mend: an identifier that is not text is refused with a clear error; nothing reaches the store.
TEST_F(IapReceiptControllerTest, BuyIapItemRefusesAnIdentifierThatIsNotUtf8Text) {
    const char* bad[] = {"'\\255'", "'gold\\228\\184'", "'\\192\\175'", "'\\237\\160\\128'",
                         "'\\244\\144\\128\\128'"};
    for (const char* id : bad) {
        SCOPED_TRACE(id);
        EXPECT_EQ(run(std::string("iap:buyIapItem(") + id + ")"),
                  "test:1: invalid product identifier in function 'buyIapItem': not valid UTF-8 text");
    }
    pass();
    EXPECT_EQ(takeLog(), "");
    const auto calls = SKPaymentQueue::callLog();
    EXPECT_TRUE(std::none_of(calls.begin(), calls.end(),
                             [](const std::string& c) { return c.rfind("addPayment", 0) == 0; }));
    EXPECT_FALSE(store()->isRequestedBuy());

    // Text in any script is fine, cut at its first zero byte as every script string is.
    SKPaymentQueue::setOutcomeForProduct("com.qz.金币", Outcome::purchasedWithReceipt(bytes("gold")));
    ASSERT_EQ(run("iap:buyIapItem('com.qz.金币\\0tail')"), "");
    EXPECT_TRUE(addedPayment("com.qz.金币"));
    pass();
    EXPECT_EQ(takeLog(), "buy false:boolean;receipt Z29sZA==");
}

TEST_F(IapReceiptControllerTest, TheModuleChecksItsArgumentsAndKeepsOneBridge) {
    const auto errorIn = [](const char* function, int arg, const char* given, const char* expected) {
        return std::string("test:1: error in function '") + function + "'.\n     argument #" +
               std::to_string(arg) + " is '" + given + "'; '" + expected + "' expected.\n";
    };
    EXPECT_EQ(eval("rawequal(IapReceiptController:Shared(), iap) and tolua.type(iap)"),
              "IapReceiptController");
    EXPECT_EQ(run("iap:registerScriptHandler('f')"),
              errorIn("registerScriptHandler", 2, "string", "LUA_FUNCTION"));
    EXPECT_EQ(run("iap:registerScriptHandler()"),
              errorIn("registerScriptHandler", 2, "[no object]", "LUA_FUNCTION"));
    EXPECT_EQ(run("iap:buyIapItem({})"), errorIn("buyIapItem", 2, "table", "string"));
    EXPECT_EQ(run("iap:buyIapItem('gold', 1)"), errorIn("buyIapItem", 3, "number", "[no object]"));
    EXPECT_EQ(run("iap:receierReceiptCheckResultByLua()"),
              errorIn("receierReceiptCheckResultByLua", 2, "[no object]", "string"));
    EXPECT_EQ(run("iap:restoreCompletedTransactions(1)"),
              errorIn("restoreCompletedTransactions", 2, "number", "[no object]"));
    EXPECT_EQ(run("IapReceiptController.buyIapItem(nil, 'gold')"),
              "test:1: invalid 'self' in function 'buyIapItem'");
    EXPECT_EQ(run("IapReceiptController.Shared(iap)"),
              errorIn("Shared", 1, "IapReceiptController", "IapReceiptController"));

    // Starting twice schedules and observes once: one purchase gives one buy result and one receipt.
    ASSERT_EQ(run("IapReceiptController:Shared(); IapReceiptController:Shared()"), "");
    ASSERT_EQ(run("iap:buyIapItem('gold')"), "");
    pass();
    EXPECT_EQ(takeLog(), "buy false:boolean;receipt Z29sZA==");
}

}  // namespace
