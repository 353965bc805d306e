/*
 * Runs one HTTP request at a time, blocking or asynchronous, on top of NSURLConnection. An
 * asynchronous request creates a Loader that passes the callbacks on, and a timer that fails the
 * request when it takes too long. Data pieces gather in receivedData_; the end of loading, a
 * failure and the timer meet in finish, which clears the request through cancel and then tells the
 * delegate. Both ways of sending call cancel first, so a new request silently replaces a running
 * one.
 */
#include "orvelLogic/Util/network/QxHTTPConnection.h"

#include "runtime/foundation/NSError.h"
#include "runtime/foundation/NSTimer.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/foundation/NSURLConnection.h"
#include "runtime/foundation/NSURLRequest.h"
#include "runtime/foundation/URLEscaping.h"

// Forwards the URL connection's callbacks while its connection is the running one. The running URL connection
// keeps the loader, and the loader the QxHTTPConnection, alive until the request ends.
class QxHTTPConnection::Loader : public NSURLConnectionDelegate {
  public:
    explicit Loader(std::shared_ptr<QxHTTPConnection> owner) : owner_(std::move(owner)) {}

    void didReceiveData(NSURLConnection& connection, const std::string& data) override {
        if (running(connection)) owner_->didReceiveData(data);
    }
    void connectionDidFinishLoading(NSURLConnection& connection) override {
        if (running(connection)) owner_->didFinishLoading();
    }
    void didFailWithError(NSURLConnection& connection, const NSError&) override {
        if (running(connection)) owner_->didFail();
    }

  private:
    // After cancel, connection_ is null or already a newer connection, so late callbacks of the
    // old one match nothing and are dropped.
    bool running(NSURLConnection& connection) const { return owner_->connection_.get() == &connection; }

    std::shared_ptr<QxHTTPConnection> owner_;
};

namespace {

NSURLRequest makeRequest(const std::shared_ptr<const NSURL>& url, const std::string& method,
                         const std::string& httpBody) {
    NSURLRequest request(url);
    // The comparison is exact: anything but "POST", "post" included, goes out as GET.
    request.setHTTPMethod(method == "POST" ? "POST" : "GET");
    request.setHTTPBody(httpBody);
    return request;
}

}  // namespace

// Objects must be owned by a shared_ptr, since sendAsyncRequest and finish call shared_from_this,
// which throws otherwise.
std::shared_ptr<QxHTTPConnection> QxHTTPConnection::defaultHTTPConnection() {
    return std::make_shared<QxHTTPConnection>();
}

std::optional<std::string> QxHTTPConnection::sendSyncRequest(const std::string& url,
                                                             const std::string& method,
                                                             const std::string& httpBody) {
    return sendSyncRequest(NSURL::URLWithString(qz::url::escapeURL(url)), method, httpBody,
                           NSURLRequest::kDefaultTimeoutInterval);
}

std::optional<std::string> QxHTTPConnection::sendSyncRequest(const std::shared_ptr<const NSURL>& url,
                                                             const std::string& method,
                                                             const std::string& httpBody,
                                                             double timeoutSeconds) {
    cancel();
    NSURLRequest request = makeRequest(url, method, httpBody);
    // Checked before blocking; the caller sees the same empty result as for a failed request.
    if (!NSURLConnection::canHandleRequest(request)) return std::nullopt;
    request.setTimeoutInterval(timeoutSeconds);
    return NSURLConnection::sendSynchronousRequest(request, nullptr, nullptr);
}

void QxHTTPConnection::sendAsyncRequest(const std::string& url, const std::string& method,
                                        const std::string& httpBody, const std::string& userInfo,
                                        std::shared_ptr<QxHTTPConnectionDelegate> delegate) {
    sendAsyncRequest(NSURL::URLWithString(qz::url::escapeURL(url)), method, httpBody, userInfo,
                     std::move(delegate));
}

void QxHTTPConnection::sendAsyncRequest(const std::shared_ptr<const NSURL>& url, const std::string& method,
                                        const std::string& httpBody, const std::string& userInfo,
                                        std::shared_ptr<QxHTTPConnectionDelegate> delegate) {
    // Must come before the tag is stored, because cancel clears userInfo_.
    cancel();
    delegate_ = std::move(delegate);
    userInfo_ = userInfo;
    const NSURLRequest request = makeRequest(url, method, httpBody);
    // The delegate hears -1 before this call returns; no connection or timer has been created.
    if (!NSURLConnection::canHandleRequest(request)) {
        finish(-1, std::nullopt);
        return;
    }
    // Created without starting, so that connection_ is set before a callback can arrive; running
    // would reject it otherwise.
    connection_ =
        NSURLConnection::connectionWithRequest(request, std::make_shared<Loader>(shared_from_this()), false);
    // The timer holds only a weak pointer, so it does not prolong this object's life, and it
    // remembers which connection it was set for.
    std::weak_ptr<QxHTTPConnection> weak = weak_from_this();
    const NSURLConnection* started = connection_.get();
    timer_ = NSTimer::scheduledTimerWithTimeInterval(defaultTimeout_, false, [weak, started](NSTimer&) {
        auto self = weak.lock();
        // A timer left from an earlier request must not fail the one running now.
        if (self && self->connection_.get() == started) self->didFail();
    });
    // Last, so that an outcome reported during the start finds the timer in place and cancel can
    // invalidate it.
    connection_->start();
}

// Also works with nothing running. Dropping connection_ breaks the ring of connection, loader and
// this object. The delegate stays set; only finish gives it up.
void QxHTTPConnection::cancel() {
    userInfo_.clear();
    if (connection_) connection_->cancel();
    connection_.reset();
    receivedData_.reset();
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void QxHTTPConnection::setDefaultTimeout(double seconds) {
    if (seconds > 0) defaultTimeout_ = seconds;
}

void QxHTTPConnection::didReceiveData(const std::string& data) {
    // Stays unset until the first piece arrives, which lets didFinishLoading tell "no body" (-2)
    // from a body, even an empty one.
    if (!receivedData_) receivedData_.emplace();
    receivedData_->append(data);
}

void QxHTTPConnection::didFinishLoading() {
    // Taken into a local because finish calls cancel, which drops receivedData_, before the
    // delegate reads the text.
    const std::optional<std::string> data = std::move(receivedData_);
    finish(data ? 0 : -2, data);
}

void QxHTTPConnection::didFail() {
    finish(-1, std::nullopt);
}

// The request ends before its one outcome is told, so a delegate may start the next request at once; the tag
// and the delegate are handed over and let go.
void QxHTTPConnection::finish(std::int32_t code, const std::optional<std::string>& data) {
    // The loader may be the last owner of this object, and cancel can release it while this
    // function is still running.
    std::shared_ptr<QxHTTPConnection> keep = shared_from_this();
    // Copied before cancel clears it. The delegate is moved out too, so one set by a request
    // started inside the callback is not touched here.
    const std::string userInfo = userInfo_;
    std::shared_ptr<QxHTTPConnectionDelegate> delegate = std::move(delegate_);
    cancel();
    if (!delegate) return;
    if (code == 0 && data)
        delegate->didFinishConnection(*this, *data, userInfo);
    else
        delegate->didFailConnection(*this, code, userInfo);
}
