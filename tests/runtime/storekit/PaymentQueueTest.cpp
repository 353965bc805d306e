#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/storekit/SKPaymentQueue.h"
#include "tests/support/TempDir.h"

namespace {

using Tx = std::shared_ptr<SKPaymentTransaction>;

// Records what the queue tells it as readable lines: "updated <product> <state>", "removed <product>", ...
struct Observer : SKPaymentTransactionObserver {
    std::vector<std::string> lines;
    std::vector<Tx> updated;
    void updatedTransactions(SKPaymentQueue&, const Transactions& txs) override {
        for (auto& t : txs) {
            lines.push_back("updated " + t->payment()->productIdentifier() + " " +
                            std::to_string(t->transactionState()));
            updated.push_back(t);
        }
    }
    void removedTransactions(SKPaymentQueue&, const Transactions& txs) override {
        for (auto& t : txs) lines.push_back("removed " + t->payment()->productIdentifier());
    }
    void restoreCompletedTransactionsFailedWithError(SKPaymentQueue&,
                                                     const std::shared_ptr<const SKError>& e) override {
        lines.push_back("restoreFailed " + std::to_string(e->code()));
    }
    void restoreCompletedTransactionsFinished(SKPaymentQueue&) override {
        lines.push_back("restoreFinished");
    }
};

using Lines = std::vector<std::string>;

class PaymentQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        NSRunLoop::mainRunLoop().reset();
        NSSetHomeDirectory(home.path());
        SKPaymentQueue::resetStore();
        queue = SKPaymentQueue::defaultQueue();
        queue->addTransactionObserver(observer);
    }
    void TearDown() override {
        SKPaymentQueue::resetStore();
        NSRunLoop::mainRunLoop().reset();
    }
    bool waitFor(size_t lineCount) {
        return NSRunLoop::mainRunLoop().runUntil([&] { return observer->lines.size() >= lineCount; }, 5);
    }
    void settle() {
        while (NSRunLoop::mainRunLoop().runOnce(NSDefaultRunLoopMode, 0) > 0) {
        }
    }
    void buy(const std::string& product) {
        queue->addPayment(SKPayment::paymentWithProductIdentifier(product));
    }

    qz::test::TempDir home{"qz-store"};
    std::shared_ptr<SKPaymentQueue> queue;
    std::shared_ptr<Observer> observer = std::make_shared<Observer>();
};

TEST_F(PaymentQueueTest, APurchaseReportsPurchasingThenPurchasedOnLaterPasses) {
    SKPaymentQueue::setOutcomeForProduct("gold", SKPaymentQueue::Outcome::purchased(49));
    buy("gold");
    EXPECT_TRUE(observer->lines.empty()) << "never inside the call";
    ASSERT_EQ(queue->transactions().size(), 1u);
    EXPECT_EQ(queue->transactions()[0]->transactionState(), SKPaymentTransactionStatePurchasing);

    ASSERT_TRUE(waitFor(2));
    EXPECT_EQ(observer->lines, (Lines{"updated gold 0", "updated gold 1"}));
    Tx t = observer->updated.back();
    EXPECT_EQ(t, observer->updated.front()) << "the same transaction object in every delivery";
    EXPECT_EQ(t->transactionReceipt().size(), 49u);
    EXPECT_GT(t->transactionDate(), 0);
    EXPECT_EQ(t->payment()->quantity(), 1);
    EXPECT_EQ(t->error(), nullptr);

    // transactions() is a copy: changing it leaves the queue alone.
    auto copy = queue->transactions();
    copy.clear();
    EXPECT_EQ(queue->transactions().size(), 1u);
}

TEST_F(PaymentQueueTest, OutcomesPerProduct) {
    using O = SKPaymentQueue::Outcome;
    struct Case {
        const char* product;
        O outcome;
        bool configured;
        int finalState;
        int errorCode;  // -1: no error
    };
    const std::vector<Case> cases = {
        {"fail", O::failed(SKErrorClientInvalid), true, SKPaymentTransactionStateFailed,
         SKErrorClientInvalid},
        {"cancel", O::cancelled(), true, SKPaymentTransactionStateFailed, SKErrorPaymentCancelled},
        {"deferred", O::pending(SKPaymentTransactionStateDeferred), true, SKPaymentTransactionStateDeferred,
         -1},
        {"unknown", O{}, false, SKPaymentTransactionStateFailed, SKErrorPaymentInvalid},
        {"exact", O::purchasedWithReceipt({0, 1, 2, 255}), true, SKPaymentTransactionStatePurchased, -1},
    };
    for (const auto& c : cases) {
        observer->lines.clear();
        observer->updated.clear();
        if (c.configured) SKPaymentQueue::setOutcomeForProduct(c.product, c.outcome);
        buy(c.product);
        ASSERT_TRUE(waitFor(2)) << c.product;
        Tx t = observer->updated.back();
        EXPECT_EQ(t->transactionState(), c.finalState) << c.product;
        EXPECT_EQ(t->error() ? t->error()->code() : -1, c.errorCode) << c.product;
    }
    EXPECT_EQ(observer->updated.back()->transactionReceipt(), (std::vector<std::uint8_t>{0, 1, 2, 255}));

    // A device that may not pay fails every payment.
    observer->updated.clear();
    SKPaymentQueue::setCanMakePayments(false);
    EXPECT_FALSE(SKPaymentQueue::canMakePayments());
    buy("exact");
    ASSERT_TRUE(NSRunLoop::mainRunLoop().runUntil([&] { return observer->updated.size() >= 2; }, 5));
    EXPECT_EQ(observer->updated.back()->error()->code(), SKErrorPaymentNotAllowed);
}

TEST_F(PaymentQueueTest, APendingPaymentWaitsForItsOutcome) {
    SKPaymentQueue::setOutcomeForProduct("gem", SKPaymentQueue::Outcome::pending());
    buy("gem");
    ASSERT_TRUE(waitFor(1));
    settle();
    EXPECT_EQ(observer->lines, (Lines{"updated gem 0"}));
    const std::string id = queue->transactions()[0]->transactionIdentifier();

    EXPECT_FALSE(queue->simulateTransactionOutcome("no-such-id", SKPaymentQueue::Outcome::purchased(8)));
    ASSERT_TRUE(queue->simulateTransactionOutcome(id, SKPaymentQueue::Outcome::purchased(8)));
    EXPECT_EQ(observer->lines.size(), 1u);
    ASSERT_TRUE(waitFor(2));
    EXPECT_EQ(observer->lines.back(), "updated gem 1");
    EXPECT_FALSE(queue->simulateTransactionOutcome(id, SKPaymentQueue::Outcome::cancelled()))
        << "a decided transaction stays decided";
}

TEST_F(PaymentQueueTest, FinishingRemovesLaterAndAPurchasingTransactionCannotBeFinished) {
    SKPaymentQueue::setOutcomeForProduct("gold", SKPaymentQueue::Outcome::purchased(16));
    buy("gold");
    queue->finishTransaction(queue->transactions()[0]);  // still purchasing: refused
    EXPECT_EQ(queue->transactions().size(), 1u);
    ASSERT_TRUE(waitFor(2));

    Tx t = observer->updated.back();
    queue->finishTransaction(t);
    EXPECT_TRUE(queue->transactions().empty());
    EXPECT_EQ(observer->lines.size(), 2u) << "removal is reported later";
    ASSERT_TRUE(waitFor(3));
    EXPECT_EQ(observer->lines.back(), "removed gold");
    queue->finishTransaction(t);  // twice: nothing more
    settle();
    EXPECT_EQ(observer->lines.size(), 3u);

    EXPECT_EQ(SKPaymentQueue::callLog(), (Lines{"addTransactionObserver", "addPayment gold",
                                                "finishTransaction " + t->transactionIdentifier(),
                                                "finishTransaction " + t->transactionIdentifier(),
                                                "finishTransaction " + t->transactionIdentifier()}));
}

TEST_F(PaymentQueueTest, RestoreDeliversRestoredTransactionsThenFinished) {
    SKPaymentQueue::setRestorableProducts({"vip", "noads"}, 32);
    queue->restoreCompletedTransactions();
    EXPECT_TRUE(observer->lines.empty());
    ASSERT_TRUE(waitFor(3));
    EXPECT_EQ(observer->lines, (Lines{"updated vip 3", "updated noads 3", "restoreFinished"}));
    EXPECT_EQ(observer->updated[0]->transactionReceipt().size(), 32u);
    EXPECT_FALSE(observer->updated[0]->originalTransactionIdentifier().empty());
    EXPECT_EQ(queue->transactions().size(), 2u) << "restored transactions wait to be finished too";

    observer->lines.clear();
    SKPaymentQueue::setRestorableProducts({});
    queue->restoreCompletedTransactions();
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(observer->lines, (Lines{"restoreFinished"}));

    observer->lines.clear();
    SKPaymentQueue::setRestoreFailure(SKErrorPaymentCancelled);
    queue->restoreCompletedTransactions();
    ASSERT_TRUE(waitFor(1));
    settle();
    EXPECT_EQ(observer->lines, (Lines{"restoreFailed 2"}));
}

TEST_F(PaymentQueueTest, UnfinishedTransactionsComeBackAfterARelaunch) {
    SKPaymentQueue::setOutcomeForProduct("kept", SKPaymentQueue::Outcome::purchased(20));
    SKPaymentQueue::setOutcomeForProduct("done", SKPaymentQueue::Outcome::purchased(20));
    SKPaymentQueue::setOutcomeForProduct("later", SKPaymentQueue::Outcome::pending());
    buy("kept");
    buy("done");
    buy("later");
    ASSERT_TRUE(waitFor(5));
    settle();
    Tx kept, done;
    for (auto& t : queue->transactions()) {
        if (t->payment()->productIdentifier() == "kept") kept = t;
        if (t->payment()->productIdentifier() == "done") done = t;
    }
    ASSERT_TRUE(kept && done);
    queue->finishTransaction(done);
    const auto keptId = kept->transactionIdentifier();
    const auto keptReceipt = kept->transactionReceipt();

    SKPaymentQueue::simulateRelaunch();
    SKPaymentQueue::setOutcomeForProduct("later", SKPaymentQueue::Outcome::purchased(4));
    queue = SKPaymentQueue::defaultQueue();
    ASSERT_EQ(queue->transactions().size(), 2u);
    auto next = std::make_shared<Observer>();
    queue->addTransactionObserver(next);
    EXPECT_TRUE(next->lines.empty());
    ASSERT_TRUE(NSRunLoop::mainRunLoop().runUntil([&] { return next->lines.size() >= 3; }, 5));
    settle();
    EXPECT_EQ(next->lines, (Lines{"updated kept 1", "updated later 0", "updated later 1"}));
    EXPECT_EQ(next->updated[0]->transactionIdentifier(), keptId);
    EXPECT_EQ(next->updated[0]->transactionReceipt(), keptReceipt);
    EXPECT_EQ(observer->lines.size(), 5u) << "the old run's observer hears nothing more";

    // New payments after the relaunch never reuse an identifier.
    buy("kept");
    for (auto& t : queue->transactions()) {
        if (t->transactionState() == SKPaymentTransactionStatePurchasing) {
            EXPECT_NE(t->transactionIdentifier(), keptId);
        }
    }
}

TEST_F(PaymentQueueTest, ADamagedStateFileIsKeptAsideAndTheQueueStartsEmpty) {
    SKPaymentQueue::simulateRelaunch();
    ASSERT_TRUE(home.write("Library/StoreKit/transactions.json", "{\"transactions\": [tru"));
    ASSERT_EQ(home.file("Library/StoreKit/transactions.json"), SKPaymentQueue::stateFilePath());
    queue = SKPaymentQueue::defaultQueue();
    EXPECT_TRUE(queue->transactions().empty());
    auto aside = qz::test::TempDir::readFile(SKPaymentQueue::stateFilePath() + ".damaged");
    ASSERT_TRUE(aside);
    EXPECT_EQ(*aside, "{\"transactions\": [tru");
}

}  // namespace
