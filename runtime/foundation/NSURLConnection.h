#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "runtime/foundation/HttpCore.h"
#include "runtime/foundation/NSURLRequest.h"

class NSError;
class NSHTTPURLResponse;
class NSURLConnection;

// Callbacks of a delegate connection, all optional, all on the main thread: the response, then the whole body
// as one piece of data (when there is any), then the end; or one failure.
class NSURLConnectionDelegate {
  public:
    virtual ~NSURLConnectionDelegate() = default;
    virtual void didReceiveResponse(NSURLConnection& connection, const NSHTTPURLResponse& response) {}
    virtual void didReceiveData(NSURLConnection& connection, const std::string& data) {}
    virtual void connectionDidFinishLoading(NSURLConnection& connection) {}
    virtual void didFailWithError(NSURLConnection& connection, const NSError& error) {}
};

// The URL loading system: synchronous sends, asynchronous sends completed on the main run loop, and delegate
// connections. Like the device's, a running connection keeps itself and its delegate alive until it has
// finished, failed or been cancelled.
class NSURLConnection : public std::enable_shared_from_this<NSURLConnection> {
  public:
    using CompletionHandler = std::function<void(const std::shared_ptr<const NSHTTPURLResponse>& response,
                                                 const std::optional<std::string>& data,
                                                 const std::shared_ptr<const NSError>& error)>;

    // http and https URLs with a host.
    static bool canHandleRequest(const NSURLRequest& request);

    // Any thread; blocks until the answer or the request's time-out. The body, or none on an error.
    static std::optional<std::string> sendSynchronousRequest(const NSURLRequest& request,
                                                             std::shared_ptr<const NSHTTPURLResponse>* response,
                                                             std::shared_ptr<const NSError>* error);

    // Main thread; the handler runs once on the main run loop.
    static void sendAsynchronousRequest(const NSURLRequest& request, CompletionHandler handler);

    // Main thread. Starts at once unless told otherwise.
    static std::shared_ptr<NSURLConnection> connectionWithRequest(const NSURLRequest& request,
                                                                  std::shared_ptr<NSURLConnectionDelegate> delegate,
                                                                  bool startImmediately = true);

    // Main thread. start() once; cancel() ends it with no further callback and lets the delegate go.
    void start();
    void cancel();

    const NSURLRequest& originalRequest() const { return request_; }

    struct Key {
      private:
        Key() = default;
        friend class NSURLConnection;
    };
    NSURLConnection(Key, NSURLRequest request, std::shared_ptr<NSURLConnectionDelegate> delegate);

  private:
    NSURLRequest request_;
    std::shared_ptr<NSURLConnectionDelegate> delegate_;
    std::shared_ptr<HttpCore::Task> task_;  // while running
    bool started_ = false;
    bool done_ = false;
};
