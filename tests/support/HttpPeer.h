#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz::test {

class TestCertificates;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// One request as the peer read it.
struct HttpRequest {
    std::string method;
    std::string target;  // as sent: path plus "?" and query
    std::string path;    // target up to "?"
    std::string query;   // after "?", without it; empty when absent
    // The query split at "&" and the first "=", each part percent-decoded once ("+" stays), in order, duplicates
    // kept; a part with a bad escape stays as sent. Decoded by the peer itself, never by the code under test.
    HttpHeaders queryItems;
    std::string version;
    HttpHeaders headers;  // in order, names as sent
    std::string body;     // decoded when it came chunked
    bool secure = false;  // arrived over TLS

    // First value of the query parameter (exact name); empty when absent.
    std::string queryValue(const std::string& name) const;
    std::size_t queryCount(const std::string& name) const;
    // First value of the header, name compared without case; empty when absent.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

struct HttpResponse {
    int status = 200;
    HttpHeaders headers;  // Content-Length is added unless given (or Transfer-Encoding is)
    std::string body;
    // How the answer goes out: at once, held until release() (then sent), or never (the connection is closed).
    enum class Delivery { Answer, StallUntilRelease, CloseUnanswered };
    Delivery delivery = Delivery::Answer;
    std::chrono::milliseconds delay{0};  // a late answer: sent after this long
};

// Called on the peer's connection thread for every request to its path.
using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

// How a served file answers.
struct FileOptions {
    enum class Framing { ContentLength, Chunked, CloseDelimited };
    Framing framing = Framing::ContentLength;
    bool ignoreRange = false;                        // answer a ranged GET with 200 and the whole file
    bool headNotFound = false;                       // HEAD gets 404, GET is served
    bool refuseHead = false;                         // HEAD gets 405, GET is served
    std::optional<std::size_t> closeAfterBodyBytes;  // send this much of the body, then close
    std::optional<std::size_t>
        stallAfterBodyBytes;            // send headers and this much body, then hold until released
    bool stallHead = false;             // hold a HEAD before answering, until released
    std::size_t chunkSize = 64 * 1024;  // body write size (and chunk size when chunked)
    std::chrono::milliseconds pauseBetweenChunks{0};  // throttles the body for progress tests
    std::string contentType = "application/octet-stream";
};

// A programmable HTTP/1.1 server on 127.0.0.1 and an ephemeral port, plain or TLS, run by its own threads
// (one accept thread, one thread per connection, at most maxConnections at once). Destroying it stops
// everything: listening, stalled and streaming connections are all ended and joined.
// All set-up methods may be called at any time, also while clients are connected.
class HttpPeer {
  public:
    struct Options {
        const TestCertificates* tls = nullptr;  // serve HTTPS with these certificates
        std::size_t maxConnections = 32;
        int port = 0;  // 0: any free port
    };

    HttpPeer();
    explicit HttpPeer(const Options& options);
    ~HttpPeer();
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    // HTTPS peer with the run's shared certificates (TestCertificates::shared()).
    static std::unique_ptr<HttpPeer> https();

    bool running() const;  // false when the socket or TLS set-up failed
    const std::string& error() const;
    int port() const;
    bool secure() const;
    // "http://127.0.0.1:PORT" (or https); url("/a.zip") appends the path. host may be "localhost".
    std::string baseUrl(const std::string& host = "127.0.0.1") const;
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const;

    // Routes match the request path exactly (the query is ignored for matching). A later call for the same
    // path replaces the earlier route. Unknown paths get 404 with a small HTML body.
    void addFile(const std::string& path, std::string bytes, const FileOptions& options = {});
    void setFileOptions(const std::string& path, const FileOptions& options);  // keeps the bytes
    void addRedirect(const std::string& path, const std::string& location, int status = 302);
    void addResponse(const std::string& path, const HttpResponse& response);  // same answer for every method
    void addErrorPage(const std::string& path, int status);                   // status with an HTML body
    void addHandler(const std::string& path, HttpHandler handler);
    void remove(const std::string& path);

    // Lets every connection that is stalled right now go on; later stalls wait for the next release.
    void release();
    std::size_t stalledNow() const;
    // Waits until exactly count connections are stalled (0 waits for stalled clients to go away).
    bool waitForStalled(std::size_t count, std::chrono::milliseconds bound) const;

    std::vector<HttpRequest> requests() const;
    std::vector<HttpRequest> requests(const std::string& method) const;
    std::size_t requestCount() const;
    std::size_t requestCount(const std::string& method) const;
    bool waitForRequests(std::size_t count, std::chrono::milliseconds bound) const;
    void clearRequests();
    // Body bytes sent by every response so far (headers and chunk framing not counted).
    std::size_t bodyBytesSent() const;
    std::size_t connectionsAccepted() const;
    std::size_t connectionsEnded() const;

    struct State;  // shared with the connection threads

  private:
    std::shared_ptr<State> state_;
};

}  // namespace qz::test
