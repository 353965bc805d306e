#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

class NSURL;

using HTTPHeaderFields = std::vector<std::pair<std::string, std::string>>;

// The answer's head: the URL that answered (after redirects), the status and the header fields in order.
class NSHTTPURLResponse {
  public:
    NSHTTPURLResponse(std::shared_ptr<const NSURL> url, long statusCode, HTTPHeaderFields headers)
        : url_(std::move(url)), statusCode_(statusCode), headers_(std::move(headers)) {}

    const std::shared_ptr<const NSURL>& URL() const { return url_; }
    long statusCode() const { return statusCode_; }
    const HTTPHeaderFields& allHeaderFields() const { return headers_; }
    // The last value of the field, name compared without case; empty when absent.
    std::string valueForHTTPHeaderField(const std::string& name) const;

  private:
    std::shared_ptr<const NSURL> url_;
    long statusCode_;
    HTTPHeaderFields headers_;
};
