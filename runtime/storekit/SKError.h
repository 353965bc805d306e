/*
 * Pairs a numeric store code with a domain, both set at construction and read through accessors.
 */
#pragma once

#include <memory>
#include <string>

inline constexpr const char SKErrorDomain[] = "SKErrorDomain";

// The payment queue writes these numbers to its state file, so renumbering them would change the
// meaning of failures already saved.
enum SKErrorCode {
    SKErrorUnknown = 0,
    SKErrorClientInvalid = 1,
    SKErrorPaymentCancelled = 2,
    SKErrorPaymentInvalid = 3,
    SKErrorPaymentNotAllowed = 4,
    SKErrorStoreProductNotAvailable = 5,
};

// An error reported by the store: a domain and a numeric code.
class SKError {
  public:
    SKError(int code, std::string domain = SKErrorDomain) : code_(code), domain_(std::move(domain)) {}
    int code() const { return code_; }
    const std::string& domain() const { return domain_; }
    std::string localizedDescription() const;

  private:
    int code_;
    std::string domain_;
};
