#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/storekit/SKPaymentTransactionObserver.h"

class SKPaymentTransaction;

// The store side of the purchase bridge: observes the default payment queue, turns transaction updates into
// the engine notifications "c2c_iap_buy_products" and "c2c_iap_check_receipt" and into alerts, and keeps the
// completed purchases whose receipts still wait for the game server's verdict. Main thread only.
class QzIapController : public SKPaymentTransactionObserver,
                        public std::enable_shared_from_this<QzIapController> {
  public:
    // Created on first use, which registers it as observer of the default payment queue.
    static QzIapController* sharedController();
    // Tests: forgets the instance as a process exit does (the store keeps what was not finished).
    static void purgeSharedController();

    // False, and nothing is bought, when the identifier is not valid UTF-8 text.
    bool requestBuyProduct(const std::string& productIdentifier);
    void restoreCompletedTransactions();

    // Observer callbacks.
    void updatedTransactions(SKPaymentQueue& queue, const Transactions& transactions) override;
    void restoreCompletedTransactionsFinished(SKPaymentQueue& queue) override;
    void removedTransactions(SKPaymentQueue& queue, const Transactions& transactions) override {}
    void restoreCompletedTransactionsFailedWithError(SKPaymentQueue& queue,
                                                     const std::shared_ptr<const SKError>& error) override {}

    void completeTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction);
    void failedTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction);
    void restoreTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction);

    void addItemToPayArray(const std::shared_ptr<SKPaymentTransaction>& transaction);
    // True when nothing waits; otherwise sends the receipt of the newest entry and answers false.
    bool checkPayArrayIsEmpty();
    void checkReceiptForArray();
    // Encodes the receipt and posts it as "c2c_iap_check_receipt".
    bool putStringToItunes(const std::vector<std::uint8_t>& receipt);
    // Applies a verdict to the transaction whose receipt is out: finishes it only when `finish` is true.
    void comfireTransactions(bool finish);

    const std::vector<std::shared_ptr<SKPaymentTransaction>>& payArray() const { return payArray_; }
    const std::shared_ptr<SKPaymentTransaction>& curTransaction() const { return curTransaction_; }
    bool isRequestedBuy() const { return isRequestedBuy_; }

    // Standard Base64, lines of 64 characters joined by CR LF, no break after the last line.
    static std::string receiptText(const std::vector<std::uint8_t>& receipt);
    // Well-formed UTF-8 (no overlong forms, no surrogates, nothing beyond U+10FFFF).
    static bool isValidProductIdentifier(std::string_view text);

    QzIapController();

  private:
    std::vector<std::shared_ptr<SKPaymentTransaction>> payArray_;
    std::shared_ptr<SKPaymentTransaction> curTransaction_;
    bool isRequestedBuy_ = false;
};
