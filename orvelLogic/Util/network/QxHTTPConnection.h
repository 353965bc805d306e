#pragma once

#include <memory>
#include <optional>
#include <string>

#include "orvelLogic/Util/network/QxHTTPConnectionDelegate.h"

class NSTimer;
class NSURL;
class NSURLConnection;

// The small URL-connection wrapper of the integration API. A text URL is percent-escaped whole once more
// before it is sent; an NSURL goes out as it stands (the request manager escapes each value itself). Main
// thread only.
class QxHTTPConnection : public std::enable_shared_from_this<QxHTTPConnection> {
  public:
    static constexpr double kInitialTimeout = 30.0;

    // A new connection on every call.
    static std::shared_ptr<QxHTTPConnection> defaultHTTPConnection();

    // Blocks until the answer, a failure or the time-out (the platform's default unless given). The body (an
    // HTTP error page too), or none on a failure or a URL that cannot be loaded. Cancels anything running.
    std::optional<std::string> sendSyncRequest(const std::string& url, const std::string& method,
                                               const std::string& httpBody);
    std::optional<std::string> sendSyncRequest(const std::shared_ptr<const NSURL>& url,
                                               const std::string& method, const std::string& httpBody,
                                               double timeoutSeconds);

    // Cancels anything running, then sends; the delegate hears exactly one outcome (a URL that cannot be
    // loaded is reported at once), unless cancel() comes first. After defaultTimeout() seconds the request
    // fails as a gateway time-out. The running request keeps this connection and its delegate alive.
    void sendAsyncRequest(const std::string& url, const std::string& method, const std::string& httpBody,
                          const std::string& userInfo, std::shared_ptr<QxHTTPConnectionDelegate> delegate);
    void sendAsyncRequest(const std::shared_ptr<const NSURL>& url, const std::string& method,
                          const std::string& httpBody, const std::string& userInfo,
                          std::shared_ptr<QxHTTPConnectionDelegate> delegate);

    // Ends the running request with no outcome; drops the tag, the data received and the timer.
    void cancel();

    // Taken only when greater than 0.
    void setDefaultTimeout(double seconds);
    double defaultTimeout() const { return defaultTimeout_; }
    void setDelegate(std::shared_ptr<QxHTTPConnectionDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<QxHTTPConnectionDelegate>& delegate() const { return delegate_; }
    void setUserInfo(std::string userInfo) { userInfo_ = std::move(userInfo); }
    const std::string& userInfo() const { return userInfo_; }

  private:
    class Loader;
    friend class Loader;

    void didReceiveData(const std::string& data);
    void didFinishLoading();
    // A failure of the connection, the time-out (a gateway time-out, 504) included: -1.
    void didFail();
    void finish(std::int32_t code, const std::optional<std::string>& data);

    std::string userInfo_;
    std::shared_ptr<QxHTTPConnectionDelegate> delegate_;
    std::shared_ptr<NSURLConnection> connection_;
    std::optional<std::string> receivedData_;
    std::shared_ptr<NSTimer> timer_;
    double defaultTimeout_ = kInitialTimeout;
};
