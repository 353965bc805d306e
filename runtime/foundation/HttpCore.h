#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class NSError;
class NSHTTPURLResponse;
class NSURLRequest;

// What one request came to: the answer's head and body, or an error (NSURLErrorDomain). An HTTP error status is
// an answer, not an error.
struct HttpOutcome {
    std::shared_ptr<const NSHTTPURLResponse> response;
    std::optional<std::string> data;  // the body; none on an error
    std::shared_ptr<const NSError> error;
};

// The one libcurl core under the URL loading classes and the HTTP client. Rules for every transfer: only http
// and https, TLS verified (no switch), at most 5 redirects (when the request follows them) and never from https
// to http, the request's time-out bounds the whole exchange, an answer over the request's size cap fails.
// Nothing of a request is logged.
class HttpCore {
  public:
    using Completion = std::function<void(const HttpOutcome&)>;

    // A started request. cancel() on the main thread guarantees the completion never runs, even when the
    // outcome is already posted; the completion (and what it holds) is released on the main thread.
    class Task {
      public:
        virtual ~Task() = default;
        virtual void cancel() = 0;
        virtual bool isCancelled() const = 0;
    };

    // Blocks the calling thread (any thread) until the outcome.
    static HttpOutcome perform(const NSURLRequest& request);

    // Runs the request on the core's worker and posts its outcome to the main run loop, one post per request.
    static std::shared_ptr<Task> start(const NSURLRequest& request, Completion completion);

    // Tests: outcomes posted to the main run loop so far, and a bounded wait for a count.
    static std::size_t outcomesPosted();
    static bool waitForOutcomesPosted(std::size_t count, double boundSeconds);
};
