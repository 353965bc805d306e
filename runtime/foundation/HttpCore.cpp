/*
 * Runs HTTP requests through libcurl, either blocking on the caller's thread or on one worker
 * thread shared by the process. A Transfer is configured from the request, filled by libcurl
 * through two callbacks and turned into an outcome by finish. Asynchronous tasks reach the worker
 * through two lists under a mutex. Their outcomes travel back through post to the main run loop,
 * where deliver runs the completion. A request refused before it starts takes the same way back,
 * so callers see one kind of ending.
 */
#include "runtime/foundation/HttpCore.h"

#include <curl/curl.h>
#include <strings.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/foundation/HttpTransfer.h"
#include "runtime/foundation/NSError.h"
#include "runtime/foundation/NSHTTPURLResponse.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/foundation/NSURLRequest.h"

namespace {

// A long, because curl_easy_setopt is variadic and reads a long for this option. The sixth
// redirect of a chain fails the transfer.
constexpr long kMaxRedirects = 5;

// Raised only under the signal's mutex, so a waiter cannot miss a change; plain reads need no
// lock.
std::atomic<std::size_t> g_posted{0};

// Never destroyed: the worker thread may still post while the process runs its exit handlers.
struct PostedSignal {
    std::mutex mutex;
    std::condition_variable changed;
};
PostedSignal& postedSignal() {
    static PostedSignal* signal = new PostedSignal();
    return *signal;
}

std::shared_ptr<const NSError> urlError(long code, const char* description) {
    return NSError::errorWithDomain(NSURLErrorDomain, code, description);
}

// An outcome with neither response nor data, which is how receivers tell an error from an answer.
HttpOutcome failure(long code, const char* description) {
    HttpOutcome o;
    o.error = urlError(code, description);
    return o;
}

// One easy handle with its buffers. Lives on one thread at a time.
struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string body;
    HTTPHeaderFields headers;
    // Largest body accepted, in bytes; taken from the request in configure.
    std::size_t cap = 0;
    // Set by onBody when it stops the transfer, so errorCode can tell this from other write
    // errors.
    bool tooLarge = false;
    std::shared_ptr<const NSURL> url;

    Transfer() = default;
    // libcurl holds the address of this object as callback data, so a copy at another address
    // would not receive anything.
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        // The easy handle still refers to the header list, so it goes first.
        if (easy) curl_easy_cleanup(easy);
        if (headerList) curl_slist_free_all(headerList);
    }

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        // Checked before appending, so the body never grows past the cap even when the server
        // announces no length. With a cap of 10 and 8 bytes held, a chunk of 4 makes 12 and ends
        // the transfer.
        if (t->body.size() + n > t->cap) {
            t->tooLarge = true;
            return 0;  // ends the transfer with a write error
        }
        t->body.append(data, n);
        return n;
    }

    // Called by libcurl once for each header line, the status line and the closing blank line
    // included. It must return the full size even for lines it skips, since any other value aborts
    // the transfer.
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        std::string line(data, n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.rfind("HTTP/", 0) == 0) {
            t->headers.clear();  // a new answer (after a redirect or an interim status)
            return n;
        }
        const std::size_t colon = line.find(':');
        // The blank line that ends the head has no colon and is dropped here.
        if (colon == std::string::npos || colon == 0) return n;
        std::string value = line.substr(colon + 1);
        const std::size_t first = value.find_first_not_of(" \t");
        value = first == std::string::npos ? std::string() : value.substr(first);
        // "Content-Type:  text/html" is stored as the name "Content-Type" and the value
        // "text/html". A repeated name adds a further entry and leaves the earlier one in place.
        t->headers.emplace_back(line.substr(0, colon), std::move(value));
        return n;
    }

    // False (with the outcome) when the request cannot be made at all.
    bool configure(const NSURLRequest& request, HttpOutcome& refused) {
        url = request.URL();
        if (!url) {
            refused = failure(NSURLErrorBadURL, "unsupported URL");
            return false;
        }
        if (!url->isHTTP()) {
            refused = failure(NSURLErrorUnsupportedURL, "unsupported URL");
            return false;
        }
        qz::http::globalInit();
        easy = curl_easy_init();
        if (!easy) {
            refused = failure(NSURLErrorUnknown, "cannot start the request");
            return false;
        }
        cap = request.maximumResponseBytes();
        const double seconds = request.timeoutInterval();
        const long ms = static_cast<long>(std::ceil(seconds * 1000));
        qz::http::setSafeOptions(easy, static_cast<long>(std::ceil(seconds)), request.trustedAuthoritiesFile());
        // These replace the whole-second connect limit set just above, so fractions count: 1.5
        // seconds gives 2 there and 1500 ms here. The second option bounds the whole exchange,
        // redirects included.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, ms);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, ms);
        curl_easy_setopt(easy, CURLOPT_URL, url->absoluteString().c_str());
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.followsRedirects() ? 1L : 0L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        // A chain that starts on https stays on https.
        const bool secure = strcasecmp(url->scheme().c_str(), "https") == 0;
        // Must come after setSafeOptions, which allows both schemes behind redirects and would
        // otherwise undo the narrower choice.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        // Lets libcurl refuse an answer by its announced length before reading the body; onBody
        // covers answers that announce none.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);

        const std::string& method = request.HTTPMethod();
        const std::string& body = request.HTTPBody();
        // A GET with a body does not match here; it goes through the last branch, which sends the
        // body and puts the method name back.
        if (method == "GET" && body.empty()) {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (method == "HEAD") {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else {
            // The size has to be set before the body: COPYPOSTFIELDS copies that many bytes at
            // once, zero bytes included. Because it is a copy, the request need not outlive this
            // call.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
            // Setting a body makes libcurl send POST. For PUT, DELETE and the like only the name
            // is replaced, and the body is still sent.
            if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        // A name with nothing after the colon removes libcurl's own header, so larger uploads do
        // not wait for an interim "100 Continue" answer.
        headerList = curl_slist_append(headerList, "Expect:");
        for (const auto& [name, value] : request.allHTTPHeaderFields())
            headerList = curl_slist_append(headerList, (name + ": " + value).c_str());
        // libcurl keeps the pointer without copying the list, so the list stays a member until the
        // handle is cleaned up.
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
        return true;
    }

    // Call once, after the transfer has ended and while the easy handle still exists: it moves the
    // headers and body out.
    HttpOutcome finish(CURLcode code) {
        if (code != CURLE_OK) return failure(errorCode(code), errorText(code));
        HttpOutcome o;
        std::shared_ptr<const NSURL> answered = url;
        char* effective = nullptr;
        // The address after redirects, so the response names the page that really answered. The
        // string belongs to the easy handle; the request's own URL stands in when it cannot be
        // read.
        if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
            if (auto u = NSURL::URLWithString(effective)) answered = std::move(u);
        }
        o.response = std::make_shared<const NSHTTPURLResponse>(answered, qz::http::responseCode(easy),
                                                               std::move(headers));
        o.data = std::move(body);
        return o;
    }

    long errorCode(CURLcode code) const {
        // Comes first because stopping in onBody surfaces as a plain write error, which would fall
        // to the default below.
        if (tooLarge) return NSURLErrorDataLengthExceedsMaximum;
        switch (code) {
            case CURLE_OPERATION_TIMEDOUT:
                return NSURLErrorTimedOut;
            case CURLE_UNSUPPORTED_PROTOCOL:
                return NSURLErrorUnsupportedURL;
            case CURLE_URL_MALFORMAT:
                return NSURLErrorBadURL;
            case CURLE_COULDNT_RESOLVE_HOST:
            case CURLE_COULDNT_RESOLVE_PROXY:
                return NSURLErrorCannotFindHost;
            case CURLE_COULDNT_CONNECT:
                return NSURLErrorCannotConnectToHost;
            case CURLE_TOO_MANY_REDIRECTS:
                return NSURLErrorHTTPTooManyRedirects;
            case CURLE_FILESIZE_EXCEEDED:
                return NSURLErrorDataLengthExceedsMaximum;
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_SSL_CACERT_BADFILE:
                return NSURLErrorServerCertificateUntrusted;
            case CURLE_SSL_CONNECT_ERROR:
                return NSURLErrorSecureConnectionFailed;
            case CURLE_GOT_NOTHING:
            case CURLE_RECV_ERROR:
            case CURLE_SEND_ERROR:
            case CURLE_PARTIAL_FILE:
                return NSURLErrorNetworkConnectionLost;
            case CURLE_WEIRD_SERVER_REPLY:
                return NSURLErrorBadServerResponse;
            default:
                return NSURLErrorUnknown;
        }
    }

    const char* errorText(CURLcode code) const {
        // Switches on the mapped code, so a body stopped by the cap gets its own text instead of
        // libcurl's write error.
        switch (errorCode(code)) {
            case NSURLErrorTimedOut:
                return "The request timed out.";
            case NSURLErrorDataLengthExceedsMaximum:
                return "The answer is too large.";
            case NSURLErrorServerCertificateUntrusted:
                return "The certificate for this server is invalid.";
            case NSURLErrorHTTPTooManyRedirects:
                return "Too many redirects, or a redirect the request may not follow.";
            case NSURLErrorCannotConnectToHost:
                return "Could not connect to the server.";
            case NSURLErrorCannotFindHost:
                return "A server with the specified hostname could not be found.";
            case NSURLErrorNetworkConnectionLost:
                return "The network connection was lost.";
            default:
                return curl_easy_strerror(code);
        }
    }
};

class TaskState : public HttpCore::Task, public std::enable_shared_from_this<TaskState> {
  public:
    explicit TaskState(HttpCore::Completion completion) : completion_(std::move(completion)) {}
    void cancel() override;
    bool isCancelled() const override { return cancelled_.load(); }

    // Main thread: one call per request; runs the completion unless cancelled, then lets it go.
    void deliver(const HttpOutcome& outcome) {
        // Moved to a local so that the completion and its captures die here, on the main thread.
        // The worker may drop the last reference to the task later, and by then there is nothing
        // of the caller's left in it.
        HttpCore::Completion completion = std::move(completion_);
        completion_ = nullptr;
        if (!cancelled_.load() && completion) completion(outcome);
    }

    // Set by the canceller and read by both the worker and deliver, hence atomic.
    std::atomic<bool> cancelled_{false};
    Transfer transfer;  // worker only, once started

  private:
    HttpCore::Completion completion_;
};

// The posted block holds the task, which keeps it alive until deliver has run. Posting comes
// before counting, so whoever sees the new count knows the outcome is already in the main run
// loop.
void post(const std::shared_ptr<TaskState>& task, HttpOutcome outcome) {
    NSRunLoop::mainRunLoop().post([task, outcome = std::move(outcome)] { task->deliver(outcome); });
    PostedSignal& signal = postedSignal();
    {
        // Without the lock, the count could change between a waiter's test and its sleep, and the
        // notification would be lost.
        std::lock_guard<std::mutex> lk(signal.mutex);
        g_posted.fetch_add(1);
    }
    signal.changed.notify_all();
}

// The worker: one thread with a multi handle for every asynchronous request of the process.
class Engine {
  public:
    static Engine& shared() {
        static Engine* engine = new Engine();  // never destroyed: its thread may be waiting at exit
        return *engine;
    }

    void add(const std::shared_ptr<TaskState>& task) {
        {
            std::lock_guard<std::mutex> lk(mutex_);
            pending_.push_back(task);
        }
        // A wakeup sent before the worker reaches curl_multi_poll still makes that poll return at
        // once, so a task added in between does not wait out the time-out.
        curl_multi_wakeup(multi_);
    }

    void cancel(const std::shared_ptr<TaskState>& task) {
        {
            std::lock_guard<std::mutex> lk(mutex_);
            cancels_.push_back(task);
        }
        curl_multi_wakeup(multi_);
    }

  private:
    Engine() {
        qz::http::globalInit();
        // Both the libcurl set-up and the multi handle have to exist before the thread starts,
        // since loop uses them without further checks.
        multi_ = curl_multi_init();
        std::thread([this] { loop(); }).detach();
    }

    void loop() {
        for (;;) {
            std::vector<std::shared_ptr<TaskState>> adds, cancels;
            {
                // The lists are swapped out so the lock is held only briefly and never during
                // network work or posting.
                std::lock_guard<std::mutex> lk(mutex_);
                adds.swap(pending_);
                cancels.swap(cancels_);
            }
            // Adds go before cancels. A task started and cancelled within one round is caught by
            // its flag here and posted once; its cancel entry then finds nothing active.
            for (auto& task : adds) {
                if (task->isCancelled()) {
                    post(task, failure(NSURLErrorCancelled, "cancelled"));
                    continue;
                }
                curl_multi_add_handle(multi_, task->transfer.easy);
                active_[task->transfer.easy] = task;
            }
            for (auto& task : cancels) {
                // The cancel list holds the task, so its handle is still allocated and its address
                // cannot belong to a newer request.
                auto it = active_.find(task->transfer.easy);
                if (it == active_.end()) continue;  // done, or not added yet (the add sees the flag)
                curl_multi_remove_handle(multi_, it->first);
                active_.erase(it);
                post(task, failure(NSURLErrorCancelled, "cancelled"));
            }
            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                auto it = active_.find(msg->easy_handle);
                if (it == active_.end()) continue;
                // Taken before the erase, which may drop the only other reference to the task.
                std::shared_ptr<TaskState> task = it->second;
                active_.erase(it);
                // Copied before the handle is removed, because removal invalidates the message.
                const CURLcode code = msg->data.result;
                curl_multi_remove_handle(multi_, task->transfer.easy);
                post(task, task->transfer.finish(code));
            }
            // Sleeps until a socket is ready, a libcurl timer is due, a wakeup arrives or 1000 ms
            // pass.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    CURLM* multi_ = nullptr;
    std::mutex mutex_;
    std::vector<std::shared_ptr<TaskState>> pending_, cancels_;
    std::map<CURL*, std::shared_ptr<TaskState>> active_;  // worker only
};

void TaskState::cancel() {
    // Only the first call queues anything. The flag is set before the task reaches the worker,
    // which lets the add step see it, and it also stops an outcome already posted.
    if (cancelled_.exchange(true)) return;
    // The worker holds the task while it runs; it lets go and posts the release.
    Engine::shared().cancel(shared_from_this());
}

}  // namespace

// Uses a handle of its own on the stack and touches neither the worker nor the run loop, so it
// does not change the posted count.
HttpOutcome HttpCore::perform(const NSURLRequest& request) {
    Transfer t;
    HttpOutcome refused;
    if (!t.configure(request, refused)) return refused;
    const CURLcode code = curl_easy_perform(t.easy);
    return t.finish(code);
}

std::shared_ptr<HttpCore::Task> HttpCore::start(const NSURLRequest& request, Completion completion) {
    auto task = std::make_shared<TaskState>(std::move(completion));
    HttpOutcome refused;
    if (!task->transfer.configure(request, refused)) {
        // Even a refusal goes through the run loop, so the completion does not run before the
        // caller holds the returned task.
        post(task, std::move(refused));
        return task;
    }
    Engine::shared().add(task);
    return task;
}

std::size_t HttpCore::outcomesPosted() {
    return g_posted.load();
}

// The count is the total since the process started, so take outcomesPosted first and add to it.
// True means the outcomes are queued; their completions may not have run yet. False means the
// bound passed.
bool HttpCore::waitForOutcomesPosted(std::size_t count, double boundSeconds) {
    PostedSignal& signal = postedSignal();
    std::unique_lock<std::mutex> lk(signal.mutex);
    return signal.changed.wait_for(lk, std::chrono::duration<double>(boundSeconds),
                                    [&] { return g_posted.load() >= count; });
}
