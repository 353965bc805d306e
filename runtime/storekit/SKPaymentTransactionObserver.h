#pragma once

#include <memory>
#include <vector>

class SKError;
class SKPaymentQueue;
class SKPaymentTransaction;

// Receives the payment queue's news, always on the main run loop and never inside the call that caused it.
class SKPaymentTransactionObserver {
  public:
    using Transactions = std::vector<std::shared_ptr<SKPaymentTransaction>>;
    virtual ~SKPaymentTransactionObserver() = default;

    virtual void updatedTransactions(SKPaymentQueue& queue, const Transactions& transactions) = 0;
    virtual void removedTransactions(SKPaymentQueue& queue, const Transactions& transactions) {}
    virtual void restoreCompletedTransactionsFailedWithError(SKPaymentQueue& queue,
                                                             const std::shared_ptr<const SKError>& error) {}
    virtual void restoreCompletedTransactionsFinished(SKPaymentQueue& queue) {}
};
