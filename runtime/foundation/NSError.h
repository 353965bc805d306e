#pragma once

#include <memory>
#include <string>

// The URL loading system's error domain and the codes it gives.
// A plain constant: the HTTP worker may still make errors while the process runs its exit handlers.
inline constexpr const char NSURLErrorDomain[] = "NSURLErrorDomain";
enum NSURLErrorCode : long {
    NSURLErrorUnknown = -1,
    NSURLErrorCancelled = -999,
    NSURLErrorBadURL = -1000,
    NSURLErrorTimedOut = -1001,
    NSURLErrorUnsupportedURL = -1002,
    NSURLErrorCannotFindHost = -1003,
    NSURLErrorCannotConnectToHost = -1004,
    NSURLErrorNetworkConnectionLost = -1005,
    NSURLErrorHTTPTooManyRedirects = -1007,
    NSURLErrorBadServerResponse = -1011,
    NSURLErrorDataLengthExceedsMaximum = -1103,
    NSURLErrorSecureConnectionFailed = -1200,
    NSURLErrorServerCertificateUntrusted = -1202,
};

// An error: domain, code and a description for people.
class NSError {
  public:
    static std::shared_ptr<const NSError> errorWithDomain(std::string domain, long code, std::string description);

    NSError(std::string domain, long code, std::string description)
        : domain_(std::move(domain)), code_(code), description_(std::move(description)) {}

    const std::string& domain() const { return domain_; }
    long code() const { return code_; }
    const std::string& localizedDescription() const { return description_; }

  private:
    std::string domain_;
    long code_;
    std::string description_;
};
