#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/storekit/SKPayment.h"
#include "runtime/storekit/SKPaymentTransaction.h"
#include "runtime/storekit/SKPaymentTransactionObserver.h"

// The store's payment queue. Main thread only.
//
// It behaves like the store: every change reaches the observers on a later pass of the main run loop, a
// payment first reports purchasing and then the outcome set for its product, restore reports the restorable
// products and then "finished", and transactions that were not finished are kept in a file under the home
// (Library/StoreKit/transactions.json) and come back to the first observer after a relaunch.
class SKPaymentQueue : public std::enable_shared_from_this<SKPaymentQueue> {
  public:
    // Created on first use from the state file of the home set at that time.
    static std::shared_ptr<SKPaymentQueue> defaultQueue();
    static bool canMakePayments();

    void addTransactionObserver(const std::shared_ptr<SKPaymentTransactionObserver>& observer);
    void removeTransactionObserver(const std::shared_ptr<SKPaymentTransactionObserver>& observer);
    void addPayment(const std::shared_ptr<SKPayment>& payment);
    // Removes a transaction that is no longer purchasing; a purchasing one is refused (logged).
    void finishTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction);
    void restoreCompletedTransactions();
    // The unfinished transactions, oldest first (a copy).
    std::vector<std::shared_ptr<SKPaymentTransaction>> transactions() const { return transactions_; }

    // --- the store's side, set by tests ---
    struct Outcome {
        SKPaymentTransactionState state = SKPaymentTransactionStatePurchased;
        // Purchased: the receipt's length; the bytes are made up per transaction unless `receipt` holds them.
        std::size_t receiptLength = 64;
        std::vector<std::uint8_t> receipt;
        int errorCode = SKErrorUnknown;  // failed

        static Outcome purchased(std::size_t receiptLength);
        static Outcome purchasedWithReceipt(std::vector<std::uint8_t> receipt);
        static Outcome failed(int errorCode);
        static Outcome cancelled() { return failed(SKErrorPaymentCancelled); }
        // Stays purchasing or deferred until simulateTransactionOutcome decides it.
        static Outcome pending(SKPaymentTransactionState state = SKPaymentTransactionStatePurchasing);
    };
    // What a payment for the product ends in. Products without one fail with SKErrorPaymentInvalid, as the
    // store answers for an identifier it does not sell.
    static void setOutcomeForProduct(const std::string& productIdentifier, Outcome outcome);
    static void setCanMakePayments(bool can);
    // What restore yields: one restored transaction per product (receipt of `receiptLength` bytes), or, with
    // an error code, the restore fails with it.
    static void setRestorableProducts(std::vector<std::string> productIdentifiers,
                                      std::size_t receiptLength = 64);
    static void setRestoreFailure(int errorCode);
    // Decides a pending transaction; false when no purchasing or deferred transaction has the identifier.
    bool simulateTransactionOutcome(const std::string& transactionIdentifier, const Outcome& outcome);
    // Forgets the queue in memory as a process exit does; the next defaultQueue() reloads the state file.
    static void simulateRelaunch();
    // Calls made on the queue, in order ("addPayment com.x.gold", "finishTransaction 1000000001", ...).
    static std::vector<std::string> callLog();
    // Tests: forgets the queue, every outcome and the log (the state file stays).
    static void resetStore();

    // Path of the state file for the current home.
    static std::string stateFilePath();

    SKPaymentQueue() = default;

  private:
    void load();
    void save() const;
    std::shared_ptr<SKPaymentTransaction> newTransaction(const std::shared_ptr<SKPayment>& payment);
    void resolve(const std::shared_ptr<SKPaymentTransaction>& transaction);
    void apply(const std::shared_ptr<SKPaymentTransaction>& transaction, const Outcome& outcome);
    void deliverUpdated(std::vector<std::shared_ptr<SKPaymentTransaction>> transactions);
    void deliverRemoved(std::vector<std::shared_ptr<SKPaymentTransaction>> transactions);
    void deliverUndelivered();
    std::vector<std::shared_ptr<SKPaymentTransactionObserver>> liveObservers();
    bool contains(const std::shared_ptr<SKPaymentTransaction>& transaction) const;

    std::vector<std::weak_ptr<SKPaymentTransactionObserver>> observers_;
    std::vector<std::shared_ptr<SKPaymentTransaction>> transactions_;
    std::uint64_t nextNumber_ = 1000000001;
    std::string statePath_;
    bool retired_ = false;  // replaced by a relaunch: its pending deliveries are dropped
};
