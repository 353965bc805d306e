#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/storekit/SKStoreConfiguration.h"
#include "tests/support/TempDir.h"

namespace {

using Tx = std::shared_ptr<SKPaymentTransaction>;

struct Finals : SKPaymentTransactionObserver {
    std::vector<Tx> done;  // transactions that left purchasing
    bool restoreFinished = false;
    void updatedTransactions(SKPaymentQueue&, const Transactions& txs) override {
        for (auto& t : txs) {
            if (t->transactionState() != SKPaymentTransactionStatePurchasing) done.push_back(t);
        }
    }
    void removedTransactions(SKPaymentQueue&, const Transactions&) override {}
    void restoreCompletedTransactionsFailedWithError(SKPaymentQueue&,
                                                     const std::shared_ptr<const SKError>&) override {}
    void restoreCompletedTransactionsFinished(SKPaymentQueue&) override { restoreFinished = true; }
};

class StoreConfigurationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        NSRunLoop::mainRunLoop().reset();
        NSSetHomeDirectory(home.path());
        SKPaymentQueue::resetStore();
        SKPaymentQueue::setCanMakePayments(true);
        SKPaymentQueue::defaultQueue()->addTransactionObserver(observer);
    }
    void TearDown() override {
        SKPaymentQueue::resetStore();
        SKPaymentQueue::setCanMakePayments(true);
        NSRunLoop::mainRunLoop().reset();
    }
    bool writeFile(const std::string& text) { return home.write("Library/StoreKit/products.json", text); }
    Tx buy(const std::string& product) {
        const size_t before = observer->done.size();
        SKPaymentQueue::defaultQueue()->addPayment(SKPayment::paymentWithProductIdentifier(product));
        if (!NSRunLoop::mainRunLoop().runUntil([&] { return observer->done.size() > before; }, 5)) return nullptr;
        return observer->done.back();
    }

    qz::test::TempDir home{"qz-store-file"};
    std::shared_ptr<Finals> observer = std::make_shared<Finals>();
};

TEST_F(StoreConfigurationTest, TheFileDecidesEveryProductsOutcomeAndWhatARestoreReturns) {
    ASSERT_TRUE(writeFile(R"({
  "products": {
    "gold": { "outcome": "purchased", "receipt": "receipt-of-gold", "restorable": true },
    "gem":  { "outcome": "purchased", "receiptLength": 100 },
    "plain": { "outcome": "purchased" },
    "box":  { "outcome": "failed", "errorCode": 5 },
    "hat":  { "outcome": "failed" },
    "cape": { "outcome": "cancelled", "restorable": false },
    "wait": { "outcome": "deferred" }
  }
})"));
    ASSERT_TRUE(SKStoreConfiguration::loadFromHome());
    struct Case {
        const char* product;
        int state;
        int errorCode;  // -1: none
        size_t receiptLength;
    };
    for (const Case& c : std::vector<Case>{{"gold", SKPaymentTransactionStatePurchased, -1, 15},
                                           {"gem", SKPaymentTransactionStatePurchased, -1, 100},
                                           {"plain", SKPaymentTransactionStatePurchased, -1, 64},
                                           {"box", SKPaymentTransactionStateFailed, 5, 0},
                                           {"hat", SKPaymentTransactionStateFailed, 0, 0},
                                           {"cape", SKPaymentTransactionStateFailed, 2, 0},
                                           {"wait", SKPaymentTransactionStateDeferred, -1, 0},
                                           {"unlisted", SKPaymentTransactionStateFailed, 3, 0}}) {
        Tx t = buy(c.product);
        ASSERT_TRUE(t) << c.product;
        EXPECT_EQ(t->transactionState(), c.state) << c.product;
        EXPECT_EQ(t->error() ? t->error()->code() : -1, c.errorCode) << c.product;
        EXPECT_EQ(t->transactionReceipt().size(), c.receiptLength) << c.product;
    }
    EXPECT_EQ(std::string(observer->done[0]->transactionReceipt().begin(),
                          observer->done[0]->transactionReceipt().end()),
              "receipt-of-gold");

    observer->done.clear();
    SKPaymentQueue::defaultQueue()->restoreCompletedTransactions();
    ASSERT_TRUE(NSRunLoop::mainRunLoop().runUntil([&] { return observer->restoreFinished; }, 5));
    ASSERT_EQ(observer->done.size(), 1u);
    EXPECT_EQ(observer->done[0]->payment()->productIdentifier(), "gold");
    EXPECT_EQ(observer->done[0]->transactionState(), SKPaymentTransactionStateRestored);

    ASSERT_TRUE(writeFile(R"({"canMakePayments": false, "products": {}})"));
    ASSERT_TRUE(SKStoreConfiguration::loadFromHome());
    EXPECT_FALSE(SKPaymentQueue::canMakePayments());
}

TEST_F(StoreConfigurationTest, ABadFileIsReportedWithItsReasonAndChangesNothing) {
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"", "not valid JSON"},
        {R"({"products": {"a": {"outcome": "purchased"}})", "not valid JSON"},
        {R"([1])", "one JSON object"},
        {R"({"products": {"a": {"outcome": "purchased"}}, "product": {}})", "unknown key \"product\""},
        {R"({"products": []})", "\"products\" must be an object"},
        {R"({"canMakePayments": "yes", "products": {}})", "\"canMakePayments\" must be true or false"},
        {R"({"products": {"": {"outcome": "purchased"}}})", "empty identifier"},
        {R"({"products": {"a": {"outcome": "bought"}}})", "product \"a\": unknown outcome \"bought\""},
        {R"({"products": {"a": {"outcome": "purchased", "restoreable": true}}})", "unknown key \"restoreable\""},
        {R"({"products": {"a": {"outcome": "failed", "receipt": "x"}}})", "only a purchased product"},
        {R"({"products": {"a": {"outcome": "cancelled", "errorCode": 1}}})", "only a failed product"},
        {R"({"products": {"a": {"outcome": "purchased", "receiptLength": 0}}})", "\"receiptLength\" must be"},
        {R"({"products": {"a": {"outcome": "purchased", "receipt": "x", "receiptLength": 3}}})", "either"},
        {R"({"products": {"a": {"outcome": "failed", "errorCode": 1.5}}})", "\"errorCode\" must be"},
        {R"({"products": {"a": {"outcome": "purchased"}, "a": {"outcome": "failed"}}})", "not valid JSON"},
    };
    for (const auto& [text, reason] : bad) {
        SCOPED_TRACE(text);
        SKStoreConfiguration::Catalogue catalogue;
        std::string error;
        EXPECT_FALSE(SKStoreConfiguration::parse(text, catalogue, error));
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }

    // A file with one good product and one bad: nothing of it reaches the store.
    ASSERT_TRUE(writeFile(R"({"products": {"good": {"outcome": "purchased"}, "bad": {"outcome": 1}}})"));
    nslog::beginCapture();
    EXPECT_FALSE(SKStoreConfiguration::loadFromHome());
    const auto lines = nslog::captured();
    nslog::endCapture();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(home.file("Library/StoreKit/products.json") + " is ignored"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("product \"bad\": \"outcome\" must be a text"), std::string::npos) << lines[0];
    Tx t = buy("good");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->error() ? t->error()->code() : -1, SKErrorPaymentInvalid);
}

}  // namespace
