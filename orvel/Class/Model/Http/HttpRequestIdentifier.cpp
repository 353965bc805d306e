/*
 * Builds the tag that follows a request from start to answer: the constructor draws a fresh UUID,
 * so two tags with the same type and delegate stay distinct. The weak delegate is the one member
 * read and replaced under the mutex here.
 */
#include "orvel/Class/Model/Http/HttpRequestIdentifier.h"

#include <cstdio>

#include "runtime/foundation/Crypto.h"

std::shared_ptr<HttpRequestIdentifier> HttpRequestIdentifier::requestIdentifierWithRequestType(
    std::int32_t type, std::weak_ptr<HttpDelegate> delegate, std::string identifier) {
    return std::make_shared<HttpRequestIdentifier>(type, std::move(delegate), std::move(identifier));
}

HttpRequestIdentifier::HttpRequestIdentifier(std::int32_t type, std::weak_ptr<HttpDelegate> delegate,
                                             std::string identifier)
    : uuid_(Crypto::uuidString()),
      requestType_(type),
      httpDelegate_(std::move(delegate)),
      httpIdentifier_(std::move(identifier)) {}

std::weak_ptr<HttpDelegate> HttpRequestIdentifier::httpDelegate() const {
    std::lock_guard<std::mutex> lk(mutex_);
    return httpDelegate_;
}

void HttpRequestIdentifier::setHttpDelegate(std::weak_ptr<HttpDelegate> delegate) {
    std::lock_guard<std::mutex> lk(mutex_);
    httpDelegate_ = std::move(delegate);
}

std::string HttpRequestIdentifier::description() const {
    // Locking the weak pointer keeps the delegate alive while its address is formatted; an expired
    // or cleared one prints as "(null)". httpDelegate() takes the non-recursive mutex_ itself, so
    // it must not be held here.
    const std::shared_ptr<HttpDelegate> delegate = httpDelegate().lock();
    char address[32] = "(null)";
    if (delegate) std::snprintf(address, sizeof address, "%p", static_cast<const void*>(delegate.get()));
    return "uuid: " + uuid_ + "\ntype: " + std::to_string(requestType_) + "\ndelegate: " + address +
           "\nidentifier: " + httpIdentifier_;
}
