/*
 * Holds what a purchase asks for, with no setters, so several holders can share one payment
 * without seeing it change.
 */
#pragma once

#include <memory>
#include <string>

// A request to buy a product, by its identifier.
class SKPayment {
  public:
    static std::shared_ptr<SKPayment> paymentWithProductIdentifier(const std::string& productIdentifier);

    // The quantity is stored as given, without a range check.
    SKPayment(std::string productIdentifier, int quantity)
        : productIdentifier_(std::move(productIdentifier)), quantity_(quantity) {}

    const std::string& productIdentifier() const { return productIdentifier_; }
    int quantity() const { return quantity_; }

  private:
    std::string productIdentifier_;
    int quantity_;
};
