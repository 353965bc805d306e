/*
 * Offers three ways to send a request, all resting on HttpCore: a blocking call, a completion
 * handler, and a connection that reports to a delegate. For the last, start() hands HttpCore a
 * completion that turns one outcome into the delegate's callbacks, and done_ marks the point after
 * which none may follow.
 */
#include "runtime/foundation/NSURLConnection.h"

#include "runtime/foundation/HttpCore.h"
#include "runtime/foundation/NSError.h"
#include "runtime/foundation/NSHTTPURLResponse.h"
#include "runtime/foundation/NSURL.h"

bool NSURLConnection::canHandleRequest(const NSURLRequest& request) {
    return request.URL() && request.URL()->isHTTP();
}

std::optional<std::string> NSURLConnection::sendSynchronousRequest(const NSURLRequest& request,
                                                                   std::shared_ptr<const NSHTTPURLResponse>* response,
                                                                   std::shared_ptr<const NSError>* error) {
    HttpOutcome outcome = HttpCore::perform(request);
    if (response) *response = outcome.response;
    if (error) *error = outcome.error;
    // A member of a local is not moved implicitly on return; without std::move the whole body
    // would be copied.
    return std::move(outcome.data);
}

void NSURLConnection::sendAsynchronousRequest(const NSURLRequest& request, CompletionHandler handler) {
    HttpCore::start(request, [handler = std::move(handler)](const HttpOutcome& outcome) {
        if (handler) handler(outcome.response, outcome.data, outcome.error);
    });
}

NSURLConnection::NSURLConnection(Key, NSURLRequest request, std::shared_ptr<NSURLConnectionDelegate> delegate)
    : request_(std::move(request)), delegate_(std::move(delegate)) {}

std::shared_ptr<NSURLConnection> NSURLConnection::connectionWithRequest(
    const NSURLRequest& request, std::shared_ptr<NSURLConnectionDelegate> delegate, bool startImmediately) {
    auto connection = std::make_shared<NSURLConnection>(Key{}, request, std::move(delegate));
    if (startImmediately) connection->start();
    return connection;
}

void NSURLConnection::start() {
    if (started_) return;
    started_ = true;
    // The completion holds the connection until the outcome is delivered or the request is cancelled.
    std::shared_ptr<NSURLConnection> self = shared_from_this();
    task_ = HttpCore::start(request_, [self](const HttpOutcome& outcome) {
        // The outcome has arrived, so a cancel() from a callback below finds no task left to
        // cancel.
        self->task_.reset();
        if (self->done_) return;
        // The local copy keeps the delegate alive through its callbacks, even when one of them
        // calls cancel(), which drops delegate_.
        std::shared_ptr<NSURLConnectionDelegate> delegate = self->delegate_;
        if (outcome.error) {
            self->done_ = true;
            self->delegate_.reset();
            if (delegate) delegate->didFailWithError(*self, *outcome.error);
            return;
        }
        if (delegate && outcome.response) delegate->didReceiveResponse(*self, *outcome.response);
        if (self->done_) return;  // cancelled by the delegate
        if (delegate && outcome.data && !outcome.data->empty()) delegate->didReceiveData(*self, *outcome.data);
        if (self->done_) return;
        self->done_ = true;
        self->delegate_.reset();
        if (delegate) delegate->connectionDidFinishLoading(*self);
    });
}

void NSURLConnection::cancel() {
    // Set before the task is cancelled, so an outcome that still arrives is ignored.
    done_ = true;
    if (task_) task_->cancel();
    task_.reset();
    delegate_.reset();
}
