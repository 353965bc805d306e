#pragma once

#include <any>
#include <map>
#include <memory>
#include <string>

#include "runtime/foundation/HttpCore.h"
#include "runtime/foundation/NSHTTPURLResponse.h"

class HttpClientRequest;
class NSError;
class NSURL;

// Completion callbacks of the HTTP client, on the main thread.
class HttpClientRequestDelegate {
  public:
    virtual ~HttpClientRequestDelegate() = default;
    virtual void requestFinished(HttpClientRequest& request) {}  // an answer came (any status)
    virtual void requestFailed(HttpClientRequest& request) {}    // no answer: see error()
};

// The HTTP client of the platform front end: one request object with per-request headers, time-out and user
// info, started asynchronously; its delegate is weak. A started request stays alive until its outcome has been
// delivered or it is cancelled. Main thread only.
class HttpClientRequest : public std::enable_shared_from_this<HttpClientRequest> {
  public:
    static std::shared_ptr<HttpClientRequest> requestWithURL(std::shared_ptr<const NSURL> url);

    const std::shared_ptr<const NSURL>& url() const { return url_; }

    const std::string& requestMethod() const { return method_; }  // "GET" by default
    void setRequestMethod(std::string method) { method_ = std::move(method); }
    const std::string& postBody() const { return body_; }
    void setPostBody(std::string body) { body_ = std::move(body); }
    void appendPostData(const std::string& data) { body_ += data; }

    // A later value for the same name (compared without case) replaces the earlier one.
    void addRequestHeader(const std::string& name, const std::string& value);
    const HTTPHeaderFields& requestHeaders() const { return headers_; }

    double timeOutSeconds() const { return timeout_; }
    void setTimeOutSeconds(double seconds);
    void setTrustedAuthoritiesFile(std::string path) { caFile_ = std::move(path); }

    // Objects the caller keeps with the request.
    std::map<std::string, std::any>& userInfo() { return userInfo_; }
    void setUserInfo(std::map<std::string, std::any> info) { userInfo_ = std::move(info); }

    std::weak_ptr<HttpClientRequestDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<HttpClientRequestDelegate> delegate) { delegate_ = std::move(delegate); }

    // Once; later calls do nothing.
    void startAsynchronous();
    // No callback after this, even with the outcome already on its way; clears the delegate.
    void cancel();
    bool isCancelled() const { return cancelled_; }
    bool isFinished() const { return finished_; }

    int responseStatusCode() const { return status_; }  // 0 without an answer
    const std::string& responseData() const { return data_; }
    const std::string& responseString() const { return data_; }
    const HTTPHeaderFields& responseHeaders() const { return responseHeaders_; }
    const std::shared_ptr<const NSError>& error() const { return error_; }

    struct Key {
      private:
        Key() = default;
        friend class HttpClientRequest;
    };
    HttpClientRequest(Key, std::shared_ptr<const NSURL> url) : url_(std::move(url)) {}

  private:
    void deliver(const HttpOutcome& outcome);

    std::shared_ptr<const NSURL> url_;
    std::string method_ = "GET";
    std::string body_;
    HTTPHeaderFields headers_;
    double timeout_ = 60.0;
    std::string caFile_;
    std::map<std::string, std::any> userInfo_;
    std::weak_ptr<HttpClientRequestDelegate> delegate_;

    std::shared_ptr<HttpCore::Task> task_;
    bool started_ = false, cancelled_ = false, finished_ = false;
    int status_ = 0;
    std::string data_;
    HTTPHeaderFields responseHeaders_;
    std::shared_ptr<const NSError> error_;
};
