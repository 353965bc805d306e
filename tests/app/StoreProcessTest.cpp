// A script's purchase through the real qzhost process, with the store's products read from the home.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/HostProcess.h"
#include "tests/support/TempDir.h"

using qz::test::buildProgram;
using qz::test::ProcessResult;
using qz::test::runProcess;
using qz::test::TempDir;

namespace {

// Each test puts a purchase script and a products file in place, runs the host and checks the
// order of the texts in its output. The script reacts to events: a `buyResult` of true means
// failure and ends the run, while false means a `receiptData` event has to follow, which it
// answers with a verdict before ending. The products file must be written before the host starts,
// because it decides how a buy turns out.
constexpr const char* kProducts = R"({
  "products": {
    "com.example.gold": { "outcome": "purchased", "receipt": "receipt-of-gold" },
    "com.example.cape": { "outcome": "cancelled" }
  }
})";

// Buys `product`; passes verdict "1" on the receipt and ends the process a few frames later, or ends it on a
// buy result that is not followed by a receipt (a failure).
std::string buyScript(const std::string& product) {
    // The product is pasted between single quotes in the Lua source, so it must not contain a
    // quote or a backslash. exitSoon waits 0.3 seconds instead of exiting inside the handler,
    // which gives the host some frames to act on the verdict and write its output. After a
    // `buyResult` of false only a receipt ends the script; without one the run lasts until its
    // bound.
    return R"(
local iap = IapReceiptController:Shared()
local scheduler = CCDirector:sharedDirector():getScheduler()
local function exitSoon()
    local entry
    entry = scheduler:scheduleScriptFunc(function()
        scheduler:unscheduleScriptEntry(entry)
        os.exit(0)
    end, 0.3, false)
end
iap:registerScriptHandler(function(t)
    if t.dataType == 'buyResult' then
        print('buyResult ' .. tostring(t.Data))
        if t.Data then exitSoon() end
    elseif t.dataType == 'receiptData' then
        print('receipt ' .. t.receiptData)
        iap:receierReceiptCheckResultByLua('1')
        exitSoon()
    end
end)
iap:buyIapItem(')" + product + R"(')
)";
}

ProcessResult buy(const TempDir& work, const std::string& product) {
    EXPECT_TRUE(work.write("bundle/scripts/main.lua", buyScript(product)));
    EXPECT_TRUE(work.write("home/Library/StoreKit/products.json", kProducts));
    return runProcess(buildProgram("qzhost"), {"--bundle", work.file("bundle"), "--home", work.file("home")}, 30);
}

// Each of `parts` occurs in `text`, in this order.
bool inOrder(const std::string& text, const std::vector<std::string>& parts) {
    // Each search starts behind the previous match, so parts can't overlap and a repeated part
    // needs a second occurrence. Unlike a comparison of whole lines, a part may sit anywhere
    // inside a line.
    std::size_t at = 0;
    for (const auto& part : parts) {
        at = text.find(part, at);
        if (at == std::string::npos) return false;
        at += part.size();
    }
    return true;
}

}  // namespace

TEST(StoreProcess, APurchaseRunsThroughPaymentReceiptCheckAndVerdict) {
    TempDir work;
    const ProcessResult result = buy(work, "com.example.gold");
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(inOrder(result.output, {"buyResult false\n", "已经成功购买", "receipt cmVjZWlwdC1vZi1nb2xk\n",
                                        "验证收据通过", "receierCheckResult!!!!!"}))
        << result.output;
    EXPECT_EQ(result.output.find("购买失败"), std::string::npos) << result.output;
    // Finished: nothing is left for the next run.
    const auto state = TempDir::readFile(work.file("home/Library/StoreKit/transactions.json"));
    // The file must still exist after the purchase; it just may not name the product.
    ASSERT_TRUE(state);
    EXPECT_EQ(state->find("com.example.gold"), std::string::npos) << *state;
}

TEST(StoreProcess, ACancelledPurchaseIsReportedAndNeverReachesTheReceiptCheck) {
    TempDir work;
    const ProcessResult result = buy(work, "com.example.cape");
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(inOrder(result.output, {"购买失败,用户取消请求!", "buyResult true\n"})) << result.output;
    // The script prints "receipt " with a space only in its `receiptData` branch, so its absence
    // shows that the branch never ran.
    EXPECT_EQ(result.output.find("receipt "), std::string::npos) << result.output;
}

TEST(StoreProcess, ABadProductsFileIsReportedAndTheStoreSellsNothing) {
    TempDir work;
    ASSERT_TRUE(work.write("bundle/scripts/main.lua", buyScript("com.example.gold")));
    // The product has no "outcome". The files are written here rather than through buy(), which
    // would put the valid kProducts in place.
    ASSERT_TRUE(work.write("home/Library/StoreKit/products.json", R"({"products": {"com.example.gold": {}}})"));
    const ProcessResult result =
        runProcess(buildProgram("qzhost"), {"--bundle", work.file("bundle"), "--home", work.file("home")}, 30);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // One bad entry makes the whole file ignored, so the buy then fails as an invalid product. The
    // script still gets its `buyResult` and ends normally.
    EXPECT_TRUE(inOrder(result.output, {"products.json is ignored, the store sells nothing: product "
                                        "\"com.example.gold\": \"outcome\" must be a text",
                                        "购买失败,购买产品无效!", "buyResult true\n"}))
        << result.output;
}
