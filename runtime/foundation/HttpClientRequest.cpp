/*
 * Gathers the settings of one HTTP request, hands them to HttpCore as an NSURLRequest, and keeps
 * the outcome for the delegate to read. A request starts at most once, and cancelling it is final.
 */
#include "runtime/foundation/HttpClientRequest.h"

#include <strings.h>

#include <algorithm>

#include "runtime/foundation/NSError.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/foundation/NSURLRequest.h"

// Made as a shared_ptr because startAsynchronous calls shared_from_this, which needs one.
std::shared_ptr<HttpClientRequest> HttpClientRequest::requestWithURL(std::shared_ptr<const NSURL> url) {
    return std::make_shared<HttpClientRequest>(Key{}, std::move(url));
}

void HttpClientRequest::addRequestHeader(const std::string& name, const std::string& value) {
    // Names match without regard to case, so adding "accept" replaces "Accept" and moves it to the
    // end.
    headers_.erase(std::remove_if(headers_.begin(), headers_.end(),
                                  [&](const auto& h) { return strcasecmp(h.first.c_str(), name.c_str()) == 0; }),
                   headers_.end());
    headers_.emplace_back(name, value);
}

void HttpClientRequest::setTimeOutSeconds(double seconds) {
    // Zero or a negative value leaves the earlier timeout in place.
    if (seconds > 0) timeout_ = seconds;
}

void HttpClientRequest::startAsynchronous() {
    if (started_ || cancelled_) return;
    started_ = true;
    NSURLRequest request(url_);
    request.setHTTPMethod(method_);
    request.setHTTPBody(body_);
    for (const auto& [name, value] : headers_) request.setValueForHTTPHeaderField(value, name);
    request.setTimeoutInterval(timeout_);
    request.setTrustedAuthoritiesFile(caFile_);
    // The callback holds this reference, so the request outlives a caller that drops its own.
    std::shared_ptr<HttpClientRequest> self = shared_from_this();
    task_ = HttpCore::start(request, [self](const HttpOutcome& outcome) { self->deliver(outcome); });
}

void HttpClientRequest::cancel() {
    // Set first, so an outcome that still arrives is dropped by deliver.
    cancelled_ = true;
    delegate_.reset();
    if (task_) task_->cancel();
    task_.reset();
}

void HttpClientRequest::deliver(const HttpOutcome& outcome) {
    task_.reset();
    if (cancelled_) return;
    finished_ = true;
    error_ = outcome.error;
    // Stored whether or not there is an error, and before the delegate is called.
    if (outcome.response) {
        status_ = static_cast<int>(outcome.response->statusCode());
        responseHeaders_ = outcome.response->allHeaderFields();
    }
    if (outcome.data) data_ = *outcome.data;
    // The delegate is held weakly; locking it keeps it alive during the call.
    std::shared_ptr<HttpClientRequestDelegate> delegate = delegate_.lock();
    if (!delegate) return;
    if (error_)
        delegate->requestFailed(*this);
    else
        delegate->requestFinished(*this);
}
