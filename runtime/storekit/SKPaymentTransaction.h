#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/storekit/SKError.h"
#include "runtime/storekit/SKPayment.h"

enum SKPaymentTransactionState {
    SKPaymentTransactionStatePurchasing = 0,
    SKPaymentTransactionStatePurchased = 1,
    SKPaymentTransactionStateFailed = 2,
    SKPaymentTransactionStateRestored = 3,
    SKPaymentTransactionStateDeferred = 4,
};

// One transaction of the payment queue. Its state changes only through the queue; readers get the same object
// in every delivery, as on the device.
class SKPaymentTransaction {
  public:
    SKPaymentTransaction(std::string identifier, std::shared_ptr<SKPayment> payment)
        : identifier_(std::move(identifier)), payment_(std::move(payment)) {}

    const std::string& transactionIdentifier() const { return identifier_; }
    std::shared_ptr<SKPayment> payment() const { return payment_; }
    SKPaymentTransactionState transactionState() const { return state_; }
    // Set when the state is failed; nullptr otherwise.
    std::shared_ptr<const SKError> error() const { return error_; }
    // The receipt bytes, once purchased or restored.
    const std::vector<std::uint8_t>& transactionReceipt() const { return receipt_; }
    // Seconds since 1970; 0 while purchasing.
    double transactionDate() const { return date_; }
    // For a restored transaction: the identifier of the purchase it restores.
    const std::string& originalTransactionIdentifier() const { return originalIdentifier_; }

  private:
    friend class SKPaymentQueue;
    std::string identifier_;
    std::shared_ptr<SKPayment> payment_;
    SKPaymentTransactionState state_ = SKPaymentTransactionStatePurchasing;
    std::shared_ptr<const SKError> error_;
    std::vector<std::uint8_t> receipt_;
    double date_ = 0;
    std::string originalIdentifier_;
    bool deliveredThisRun_ = false;
    bool resolveScheduled_ = false;
};
