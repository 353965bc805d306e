#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "runtime/foundation/NSHTTPURLResponse.h"

class NSURL;

enum class NSURLRequestCachePolicy { UseProtocolCachePolicy, ReloadIgnoringLocalCacheData };

// What to fetch and how. A value: copy it, change the copy. Nothing here is ever logged (queries, headers and
// bodies carry credentials).
class NSURLRequest {
  public:
    static constexpr double kDefaultTimeoutInterval = 60.0;
    static constexpr std::size_t kDefaultMaximumResponseBytes = 16u * 1024 * 1024;

    NSURLRequest() = default;
    explicit NSURLRequest(std::shared_ptr<const NSURL> url) : url_(std::move(url)) {}
    static NSURLRequest requestWithURL(std::shared_ptr<const NSURL> url) { return NSURLRequest(std::move(url)); }

    const std::shared_ptr<const NSURL>& URL() const { return url_; }
    void setURL(std::shared_ptr<const NSURL> url) { url_ = std::move(url); }

    const std::string& HTTPMethod() const { return method_; }  // "GET" by default
    void setHTTPMethod(std::string method) { method_ = std::move(method); }

    const std::string& HTTPBody() const { return body_; }
    void setHTTPBody(std::string body) { body_ = std::move(body); }

    const HTTPHeaderFields& allHTTPHeaderFields() const { return headers_; }
    // Replaces every field of that name (compared without case); an empty value removes it.
    void setValueForHTTPHeaderField(const std::string& value, const std::string& name);
    std::string valueForHTTPHeaderField(const std::string& name) const;

    NSURLRequestCachePolicy cachePolicy() const { return cachePolicy_; }
    void setCachePolicy(NSURLRequestCachePolicy policy) { cachePolicy_ = policy; }

    // Bounds the whole exchange (connect, redirects, body), synchronous sends too. Non-positive: the default.
    double timeoutInterval() const { return timeout_; }
    void setTimeoutInterval(double seconds) { timeout_ = seconds > 0 ? seconds : kDefaultTimeoutInterval; }

    // PEM file of the trusted authorities; empty means the system's. TLS peers are always verified.
    const std::string& trustedAuthoritiesFile() const { return caFile_; }
    void setTrustedAuthoritiesFile(std::string path) { caFile_ = std::move(path); }

    // Whether the loading system follows redirects itself (the default). Off, a redirect is the answer (its
    // status and Location), so that a web view can ask its delegate about every hop.
    bool followsRedirects() const { return followsRedirects_; }
    void setFollowsRedirects(bool follows) { followsRedirects_ = follows; }

    // A larger answer body fails with NSURLErrorDataLengthExceedsMaximum.
    std::size_t maximumResponseBytes() const { return maxBytes_; }
    void setMaximumResponseBytes(std::size_t bytes) { maxBytes_ = bytes; }

  private:
    std::shared_ptr<const NSURL> url_;
    std::string method_ = "GET";
    std::string body_;
    HTTPHeaderFields headers_;
    NSURLRequestCachePolicy cachePolicy_ = NSURLRequestCachePolicy::UseProtocolCachePolicy;
    double timeout_ = kDefaultTimeoutInterval;
    std::string caFile_;
    std::size_t maxBytes_ = kDefaultMaximumResponseBytes;
    bool followsRedirects_ = true;
};
