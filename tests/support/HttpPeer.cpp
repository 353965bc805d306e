/*
 * Serves scripted HTTP/1.x responses on loopback, plain or over TLS, with one thread accepting and
 * another thread per connection. A connection thread reads a head and body through a buffer, logs
 * the request, copies the matching route under the lock and sends the answer outside it, repeating
 * while the connection is kept alive. Routes, request log, counters, open descriptors and worker
 * list share one mutex, and one condition variable announces changes to stalls, log, connection
 * slots and shutdown. Stopping must wake blocked threads first, then join the accept thread, then
 * the workers, and close the shared descriptors last.
 */
#include "tests/support/HttpPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <set>
#include <thread>

#include "tests/support/TestCertificates.h"

namespace qz::test {

namespace {

// Limit for a head still lacking its blank line and for a line still lacking its end. It is tested
// before the next read, so the buffer can exceed it by up to one 16 KiB read, and a head that is
// complete by then is still accepted.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
constexpr std::size_t kMaxBodyBytes = 64 * 1024 * 1024;

// The casts to unsigned char matter because tolower has undefined behaviour for negative values
// other than EOF, which a plain char can hold for bytes above 0x7F.
bool equalsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Substring test for headers that hold a list: "gzip, Chunked" matches "chunked".
bool containsNoCase(const std::string& haystack, const std::string& needle) {
    auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
    return it != haystack.end();
}

// The first match wins when a header is repeated. A missing header and an empty one both give an
// empty string, so callers that must tell them apart use hasHeaderIn.
std::string headerOf(const HttpHeaders& headers, const std::string& name) {
    for (const auto& [k, v] : headers)
        if (equalsNoCase(k, name)) return v;
    return {};
}

bool hasHeaderIn(const HttpHeaders& headers, const std::string& name) {
    for (const auto& h : headers)
        if (equalsNoCase(h.first, name)) return true;
    return false;
}

const char* reasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Payload Too Large";
        case 416:
            return "Range Not Satisfiable";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
    }
    // Codes outside the table still get a phrase, so the status line keeps its three parts; 418
    // gives "418 Status".
    return "Status";
}

std::string htmlPage(int status) {
    const std::string title = std::to_string(status) + " " + reasonPhrase(status);
    return "<html><head><title>" + title + "</title></head><body><h1>" + title +
           "</h1><p>loopback test peer</p></body></html>\n";
}

// One accepted socket, plain or TLS.
class Connection {
  public:
    // Takes ownership of ssl, which is null for plain HTTP, but not of fd: serveConnection closes
    // the descriptor itself after this object is gone.
    Connection(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
    ~Connection() {
        if (ssl_) SSL_free(ssl_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd() const { return fd_; }
    bool secure() const { return ssl_ != nullptr; }

    // Bytes read, 0 at the end of the stream or on any error.
    std::size_t read(char* buf, std::size_t size) {
        if (ssl_) {
            // SSL_read takes an int length, so the size is capped at 1 GiB to keep the cast from
            // overflowing.
            const int n = SSL_read(ssl_, buf, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
            // OpenSSL keeps errors in a per-thread queue; one left behind could be taken for the
            // failure of a later call on this thread.
            if (n <= 0) ERR_clear_error();
            return n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        for (;;) {
            const ssize_t n = ::recv(fd_, buf, size, 0);
            if (n < 0 && errno == EINTR) continue;
            return n > 0 ? static_cast<std::size_t>(n) : 0;
        }
    }

    // Loops until the whole buffer is out, since send may accept fewer bytes than asked. False
    // means the connection is unusable; part of the data may already have gone.
    bool write(const char* data, std::size_t size) {
        while (size > 0) {
            if (ssl_) {
                const int n = SSL_write(ssl_, data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
                if (n <= 0) {
                    ERR_clear_error();
                    return false;
                }
                data += n;
                size -= static_cast<std::size_t>(n);
                continue;
            }
            // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a
            // SIGPIPE.
            const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    bool write(const std::string& s) { return write(s.data(), s.size()); }

    // True when the client closed its side or the socket failed.
    bool clientGone() const {
        // POLLRDHUP also reports a client that shut down just its sending side. The zero timeout
        // makes this a snapshot that doesn't block, which stall relies on because it calls this
        // with the state's mutex held.
        pollfd p{fd_, POLLRDHUP, 0};
        if (::poll(&p, 1, 0) <= 0) return false;
        return (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
    }

  private:
    int fd_;
    SSL* ssl_;
};

// Buffered reading of requests from a connection; keeps what follows one request for the next.
class Reader {
  public:
    explicit Reader(Connection& c) : c_(c) {}

    bool fill() {
        char buf[16 * 1024];
        const std::size_t n = c_.read(buf, sizeof buf);
        if (n == 0) return false;
        data_.append(buf, n);
        return true;
    }

    // Reads up to and including the blank line; false on end of stream or when too long.
    bool readHead(std::string& head, bool& tooLong) {
        tooLong = false;
        for (;;) {
            // The search covers the whole buffer again after a fill, because the four-byte
            // terminator can be split between two reads.
            std::size_t end = data_.find("\r\n\r\n");
            if (end != std::string::npos) {
                // Keeps the CRLF of the last header line, so that parseHead finds an end for it as
                // for the lines before; the CRLF of the blank line itself is dropped.
                head = data_.substr(0, end + 2);
                data_.erase(0, end + 4);
                return true;
            }
            if (data_.size() > kMaxHeaderBytes) {
                tooLong = true;
                return false;
            }
            if (!fill()) return false;
        }
    }

    bool readLine(std::string& line) {
        for (;;) {
            std::size_t end = data_.find("\r\n");
            if (end != std::string::npos) {
                line = data_.substr(0, end);
                data_.erase(0, end + 2);
                return true;
            }
            if (data_.size() > kMaxHeaderBytes || !fill()) return false;
        }
    }

    // Appends to out instead of replacing it, which lets readBody gather successive chunks in one
    // string. On failure out is unchanged and the bytes received so far stay buffered.
    bool readExact(std::size_t n, std::string& out) {
        while (data_.size() < n)
            if (!fill()) return false;
        out.append(data_, 0, n);
        data_.erase(0, n);
        return true;
    }

  private:
    Connection& c_;
    std::string data_;
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes percent escapes, so "a%2Fb" becomes "a/b". One malformed escape makes the whole text
// come back undecoded, including the good escapes before it: "%41%zz" stays "%41%zz". A plus sign
// is not turned into a space.
std::string percentDecodedOrRaw(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || hexDigit(text[i + 1]) < 0 || hexDigit(text[i + 2]) < 0) return text;
        out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
        i += 2;
    }
    return out;
}

HttpHeaders splitQuery(const std::string& query) {
    HttpHeaders items;
    std::size_t start = 0;
    // Runs with start equal to the size too, which covers an empty query and a trailing '&'; both
    // give an empty piece that is skipped. "a=1&&b" yields a with value 1 and b with an empty
    // value.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string piece = query.substr(start, end - start);
        if (!piece.empty()) {
            const std::size_t eq = piece.find('=');
            // Splitting happens before decoding, so an escaped %26 or %3D stays part of its name
            // or value. The first '=' is the separator: "k=a=b" gives the value "a=b".
            items.emplace_back(percentDecodedOrRaw(piece.substr(0, eq)),
                               eq == std::string::npos ? std::string() : percentDecodedOrRaw(piece.substr(eq + 1)));
        }
        start = end + 1;
    }
    return items;
}

bool parseHead(const std::string& head, HttpRequest& req) {
    std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const std::size_t sp1 = requestLine.find(' ');
    // Searching from the right leaves further spaces inside the target. With a single space both
    // searches meet at the same place and the line is rejected.
    const std::size_t sp2 = requestLine.rfind(' ');
    if (sp1 == std::string::npos || sp2 == sp1) return false;
    req.method = requestLine.substr(0, sp1);
    req.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    req.version = requestLine.substr(sp2 + 1);
    if (req.version.rfind("HTTP/", 0) != 0 || req.target.empty()) return false;
    const std::size_t q = req.target.find('?');
    req.path = req.target.substr(0, q);
    if (q != std::string::npos) req.query = req.target.substr(q + 1);
    req.queryItems = splitQuery(req.query);
    // Absolute-form targets (through a proxy) are reduced to their path.
    if (req.path.rfind("http://", 0) == 0 || req.path.rfind("https://", 0) == 0) {
        const std::size_t slash = req.path.find('/', req.path.find("//") + 2);
        req.path = slash == std::string::npos ? "/" : req.path.substr(slash);
    }
    std::size_t pos = lineEnd + 2;
    while (pos < head.size()) {
        std::size_t end = head.find("\r\n", pos);
        if (end == std::string::npos) end = head.size();
        const std::string line = head.substr(pos, end - pos);
        pos = end + 2;
        if (line.empty()) continue;
        const std::size_t colon = line.find(':');
        // A header line needs a name before its colon; one bad line rejects the whole request,
        // which serveConnection answers with 400.
        if (colon == std::string::npos || colon == 0) return false;
        std::string value = line.substr(colon + 1);
        const std::size_t first = value.find_first_not_of(" \t");
        const std::size_t last = value.find_last_not_of(" \t");
        value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
        req.headers.emplace_back(line.substr(0, colon), std::move(value));
    }
    return true;
}

enum class BodyRead { Ok, Closed, TooLarge, Malformed };

// Reads the body into req.body according to its framing. Chunked encoding takes precedence over
// Content-Length, and with neither the body is empty. After a result other than Ok the start of
// the next request is unknown, so serveConnection gives up the connection.
BodyRead readBody(Reader& reader, HttpRequest& req) {
    if (containsNoCase(headerOf(req.headers, "Transfer-Encoding"), "chunked")) {
        for (;;) {
            std::string line;
            if (!reader.readLine(line)) return BodyRead::Closed;
            char* end = nullptr;
            // Parsing stops at the first character that isn't a hex digit, so a chunk extension is
            // ignored: "1a;x=y" is 26 bytes.
            const unsigned long long size = std::strtoull(line.c_str(), &end, 16);
            if (end == line.c_str()) return BodyRead::Malformed;
            if (req.body.size() + size > kMaxBodyBytes) return BodyRead::TooLarge;
            if (size == 0) {
                // Trailers up to the blank line.
                do {
                    if (!reader.readLine(line)) return BodyRead::Closed;
                } while (!line.empty());
                return BodyRead::Ok;
            }
            if (!reader.readExact(static_cast<std::size_t>(size), req.body)) return BodyRead::Closed;
            // The chunk data must be followed directly by CRLF; other bytes there mean the
            // declared size was wrong.
            if (!reader.readLine(line) || !line.empty()) return BodyRead::Malformed;
        }
    }
    const std::string length = headerOf(req.headers, "Content-Length");
    if (length.empty()) return BodyRead::Ok;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(length.c_str(), &end, 10);
    // Unlike a chunk size, a length must be consumed to its end: "12abc" is malformed.
    if (end == length.c_str() || *end != '\0') return BodyRead::Malformed;
    if (n > kMaxBodyBytes) return BodyRead::TooLarge;
    return reader.readExact(static_cast<std::size_t>(n), req.body) ? BodyRead::Ok : BodyRead::Closed;
}

struct ByteRange {
    std::size_t first = 0;
    std::size_t last = 0;  // inclusive
};

enum class RangeParse { None, Valid, Unsatisfiable };

// Single ranges only ("bytes=a-b", "bytes=a-", "bytes=-n"); anything else is served whole.
RangeParse parseRange(const std::string& value, std::size_t size, ByteRange& out) {
    if (value.rfind("bytes=", 0) != 0) return RangeParse::None;
    const std::string ranges = value.substr(6);
    if (ranges.find(',') != std::string::npos) return RangeParse::None;
    const std::size_t dash = ranges.find('-');
    if (dash == std::string::npos) return RangeParse::None;
    const std::string a = ranges.substr(0, dash);
    const std::string b = ranges.substr(dash + 1);
    // Checks for digits first because strtoull would accept signs and leading spaces. Too large a
    // number saturates at the maximum, which then counts as a position past the end.
    auto number = [](const std::string& s, unsigned long long& v) {
        if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        v = std::strtoull(s.c_str(), nullptr, 10);
        return true;
    };
    unsigned long long x = 0, y = 0;
    // Suffix form, the last y bytes. For size 100, "bytes=-30" gives 70 to 99, and "bytes=-500" is
    // cut to the whole file, 0 to 99.
    if (a.empty()) {
        if (!number(b, y)) return RangeParse::None;
        if (y == 0 || size == 0) return RangeParse::Unsatisfiable;
        out.first = y >= size ? 0 : size - static_cast<std::size_t>(y);
        out.last = size - 1;
        return RangeParse::Valid;
    }
    if (!number(a, x)) return RangeParse::None;
    // A reversed range such as "bytes=20-10" is ignored and the file served whole, unlike a start
    // past the end, which is answered with 416.
    if (!b.empty() && (!number(b, y) || y < x)) return RangeParse::None;
    if (x >= size) return RangeParse::Unsatisfiable;
    out.first = static_cast<std::size_t>(x);
    // For size 100, "bytes=90-" and "bytes=90-200" both give 90 to 99.
    out.last = b.empty() ? size - 1 : std::min<std::size_t>(static_cast<std::size_t>(y), size - 1);
    return RangeParse::Valid;
}

// What a path answers with; kind decides which of the other fields are read. File bytes are shared
// and immutable, so the copy that handleRequest takes doesn't duplicate a large file.
struct Route {
    enum class Kind { File, Redirect, Response, Handler };
    Kind kind = Kind::File;
    std::shared_ptr<const std::string> bytes;
    FileOptions options;
    std::string location;
    int status = 200;
    HttpResponse response;
    HttpHandler handler;
};

}  // namespace

// Returns the first match, with letter case significant. An absent item and an empty value look
// the same here; queryCount tells them apart.
std::string HttpRequest::queryValue(const std::string& name) const {
    for (const auto& [k, v] : queryItems)
        if (k == name) return v;
    return {};
}
std::size_t HttpRequest::queryCount(const std::string& name) const {
    return static_cast<std::size_t>(
        std::count_if(queryItems.begin(), queryItems.end(), [&](const auto& item) { return item.first == name; }));
}

std::string HttpRequest::header(const std::string& name) const {
    return headerOf(headers, name);
}
bool HttpRequest::hasHeader(const std::string& name) const {
    return hasHeaderIn(headers, name);
}

// Everything the threads share. The mutex isn't recursive, so code holding it must not call a
// method that locks it again, such as countBody or pause.
struct HttpPeer::State {
    // The thread sets done under the mutex at the very end of its work, which tells reapFinished
    // that joining it won't take long.
    struct Worker {
        std::thread thread;
        bool done = false;
    };

    Options options;
    SSL_CTX* ctx = nullptr;
    int listenFd = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    int port = 0;
    bool ok = false;
    std::string error;
    std::thread acceptThread;

    mutable std::mutex mu;
    mutable std::condition_variable cv;
    // Guarded by mu:
    std::map<std::string, Route> routes;
    std::vector<HttpRequest> log;
    bool stopping = false;
    // Counts calls to release. A stall remembers the value it began with and ends when the two
    // differ, so a release can't be missed between two looks.
    unsigned releaseGeneration = 0;
    std::size_t stalled = 0;
    std::size_t bodyBytes = 0;
    std::size_t accepted = 0;
    std::size_t active = 0;
    std::set<int> openFds;
    std::list<Worker> workers;

    bool start();
    void stop();
    void acceptLoop();
    void serveConnection(int fd, Worker* self);
    bool handleRequest(Connection& c, const HttpRequest& req);
    bool serveFile(Connection& c, const HttpRequest& req, const Route& route, bool keepAlive);
    bool sendResponse(Connection& c, const HttpRequest& req, int status, HttpHeaders headers,
                      const std::string& body, bool keepAlive);
    bool deliver(Connection& c, const HttpRequest& req, HttpResponse r, bool keepAlive);
    bool stall(Connection& c);
    bool pause(std::chrono::milliseconds d);
    void countBody(std::size_t n) {
        std::lock_guard<std::mutex> lk(mu);
        bodyBytes += n;
    }
    void reapFinished();
};

// Sets up TLS, then the listener, then the wake pipe, and starts the accept thread last so that it
// finds everything in place. On failure it sets error and returns; what was opened so far stays in
// the fields for stop() to free.
bool HttpPeer::State::start() {
    if (options.tls) {
        if (!options.tls->valid()) {
            error = "certificates not valid: " + options.tls->error();
            return false;
        }
        ctx = SSL_CTX_new(TLS_server_method());
        if (!ctx ||
            SSL_CTX_use_certificate_file(ctx, options.tls->certFile().c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx, options.tls->keyFile().c_str(), SSL_FILETYPE_PEM) != 1) {
            error = "cannot set up TLS";
            ERR_clear_error();
            return false;
        }
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    }
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    int one = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(options.port));
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd, 64) != 0) {
        error = std::string("bind/listen: ") + std::strerror(errno);
        return false;
    }
    // Port 0 lets the kernel choose, so the real port is read back from the bound socket.
    socklen_t len = sizeof addr;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    wakeRead = pipeFds[0];
    wakeWrite = pipeFds[1];
    acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

// Also works after a partial start, since each resource is tested before it is used. The mutex is
// released before the joins because a connection thread needs it to finish.
void HttpPeer::State::stop() {
    {
        std::lock_guard<std::mutex> lk(mu);
        stopping = true;
        // Wakes every connection blocked in a read or a write.
        for (int fd : openFds) ::shutdown(fd, SHUT_RDWR);
    }
    // Ends the waits in stall and pause and the accept loop's wait for a free slot.
    cv.notify_all();
    if (wakeWrite >= 0) {
        // The byte is left unread, so the pipe stays readable and the accept loop sees it even if
        // it reaches poll later.
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeWrite, &byte, 1);
    }
    // The accept thread goes first: once it has ended no worker can be added, and the list taken
    // below is complete.
    if (acceptThread.joinable()) acceptThread.join();
    std::list<Worker> all;
    {
        std::lock_guard<std::mutex> lk(mu);
        // Swapping lists keeps the nodes in place, so the self pointers held by running workers
        // stay valid.
        all.swap(workers);
    }
    for (Worker& w : all)
        if (w.thread.joinable()) w.thread.join();
    if (listenFd >= 0) ::close(listenFd);
    if (wakeRead >= 0) ::close(wakeRead);
    if (wakeWrite >= 0) ::close(wakeWrite);
    listenFd = wakeRead = wakeWrite = -1;
    if (ctx) SSL_CTX_free(ctx);
    ctx = nullptr;
}

// Joins ended connection threads so that they don't pile up until shutdown; the accept loop calls
// it before waiting for a slot. Entries are moved out under the lock and joined outside it.
void HttpPeer::State::reapFinished() {
    std::list<Worker> finished;
    {
        std::lock_guard<std::mutex> lk(mu);
        for (auto it = workers.begin(); it != workers.end();) {
            // Taken before the splice, after which the iterator belongs to the other list.
            auto next = std::next(it);
            if (it->done) finished.splice(finished.end(), workers, it);
            it = next;
        }
    }
    for (Worker& w : finished) w.thread.join();
}

void HttpPeer::State::acceptLoop() {
    for (;;) {
        reapFinished();
        {
            std::unique_lock<std::mutex> lk(mu);
            // At the connection limit nothing is accepted, and further clients wait in the
            // kernel's queue until a worker lowers active.
            cv.wait(lk, [this] { return stopping || active < options.maxConnections; });
            if (stopping) return;
        }
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Without TCP_NODELAY small writes such as chunk sizes could be held back by Nagle's
        // algorithm, blurring the scripted pauses and stalls.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard<std::mutex> lk(mu);
        // stop() may have run since the poll; a socket added now would miss its shutdown and could
        // block the join.
        if (stopping) {
            ::close(fd);
            return;
        }
        openFds.insert(fd);
        ++active;
        ++accepted;
        workers.emplace_back();
        // std::list keeps element addresses stable, so the thread can hold this pointer. The lock
        // stays held while the handle is assigned, so the worker can't be marked done before its
        // thread field is set.
        Worker* self = &workers.back();
        self->thread = std::thread([this, fd, self] { serveConnection(fd, self); });
    }
}

// Body of a connection thread: a TLS handshake if configured, then one request after another until
// a step fails or the response ends the connection. A failed handshake skips the loop but still
// runs the cleanup below, which frees the slot.
void HttpPeer::State::serveConnection(int fd, Worker* self) {
    // TLS writes go through write(2); a client that hung up must give EPIPE here, not kill the process.
    sigset_t pipeSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, nullptr);

    SSL* ssl = nullptr;
    bool usable = true;
    if (ctx) {
        ssl = SSL_new(ctx);
        if (!ssl || SSL_set_fd(ssl, fd) != 1 || SSL_accept(ssl) != 1) {
            ERR_clear_error();
            usable = false;
        }
    }
    {
        // The enclosing scope ends before the descriptor is closed, so the SSL object is freed
        // while its socket still exists.
        Connection conn(fd, ssl);
        Reader reader(conn);
        while (usable) {
            HttpRequest req;
            req.secure = conn.secure();
            std::string head;
            bool tooLong = false;
            if (!reader.readHead(head, tooLong)) {
                // A stream that merely ended gets no answer; that is how a kept-alive connection
                // normally finishes.
                if (tooLong) sendResponse(conn, req, 431, {}, htmlPage(431), false);
                break;
            }
            if (!parseHead(head, req)) {
                sendResponse(conn, req, 400, {}, htmlPage(400), false);
                break;
            }
            // A client sending this header may hold its body back until the interim answer
            // arrives, so that answer must go out before readBody.
            if (equalsNoCase(req.header("Expect"), "100-continue") &&
                !conn.write("HTTP/1.1 100 Continue\r\n\r\n"))
                break;
            const BodyRead body = readBody(reader, req);
            if (body == BodyRead::Closed) break;
            if (body != BodyRead::Ok) {
                const int status = body == BodyRead::TooLarge ? 413 : 400;
                sendResponse(conn, req, status, {}, htmlPage(status), false);
                break;
            }
            {
                std::lock_guard<std::mutex> lk(mu);
                // Logged before it is answered, so a test can see a request whose response is
                // stalled or dropped. Requests that fail to parse aren't logged.
                log.push_back(req);
            }
            cv.notify_all();
            if (!handleRequest(conn, req)) break;
        }
        // Sends the TLS close notification, by which a client tells an orderly end from a cut one.
        // It is skipped when the handshake failed.
        if (ssl && usable) SSL_shutdown(ssl);
    }
    std::lock_guard<std::mutex> lk(mu);
    openFds.erase(fd);
    ::close(fd);  // under the lock, so stop() never shuts down a reused descriptor
    --active;
    // Once the lock is released the accept loop may join this thread and drop the entry, so self
    // isn't touched again.
    self->done = true;
    cv.notify_all();
}

// Returns whether the connection may carry another request. HTTP/1.0 requests are answered and
// closed; others keep the connection unless their Connection header is "close" in upper or lower
// case.
bool HttpPeer::State::handleRequest(Connection& c, const HttpRequest& req) {
    const bool keepAlive = !equalsNoCase(req.header("Connection"), "close") && req.version != "HTTP/1.0";
    Route route;
    bool found = false;
    {
        std::lock_guard<std::mutex> lk(mu);
        auto it = routes.find(req.path);
        if (it != routes.end()) {
            // Copied so that a test can replace or remove the route while this response is still
            // going out.
            route = it->second;
            found = true;
        }
    }
    if (!found) return sendResponse(c, req, 404, {{"Content-Type", "text/html"}}, htmlPage(404), keepAlive);
    switch (route.kind) {
        case Route::Kind::Redirect:
            return sendResponse(c, req, route.status, {{"Location", route.location}}, {}, keepAlive);
        case Route::Kind::Response:
            return deliver(c, req, route.response, keepAlive);
        case Route::Kind::Handler: {
            // Prepared in advance as the answer for a handler that throws or is empty. The handler
            // runs without the lock, so it may call the peer's own methods.
            HttpResponse r{500, {{"Content-Type", "text/html"}}, htmlPage(500)};
            // A throwing handler must not take the peer's thread (and the test process) down with it.
            try {
                if (route.handler) r = route.handler(req);
            } catch (...) {
            }
            return deliver(c, req, std::move(r), keepAlive);
        }
        case Route::Kind::File:
            return serveFile(c, req, route, keepAlive);
    }
    return false;
}

// Returns true when the connection can be used again. A HEAD answer keeps the headers computed
// from the body, Content-Length included, but leaves out the body.
bool HttpPeer::State::sendResponse(Connection& c, const HttpRequest& req, int status, HttpHeaders headers,
                                   const std::string& body, bool keepAlive) {
    const bool head = req.method == "HEAD";
    const bool chunked = containsNoCase(headerOf(headers, "Transfer-Encoding"), "chunked");
    // 204 and 304 carry no body, so no length is added. A Content-Length supplied by the route is
    // left as it is, even when it differs from the body's size.
    if (!chunked && !hasHeaderIn(headers, "Content-Length") && status != 204 && status != 304)
        headers.emplace_back("Content-Length", std::to_string(body.size()));
    if (!keepAlive && !hasHeaderIn(headers, "Connection")) headers.emplace_back("Connection", "close");
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
    for (const auto& [k, v] : headers) out += k + ": " + v + "\r\n";
    out += "\r\n";
    if (!head) {
        if (chunked && !body.empty()) {
            char size[32];
            // The whole body goes out as one chunk: "hello" becomes a line with 5, the text, then
            // the zero chunk. An empty body has its own branch, because its zero size would
            // already be the final chunk.
            std::snprintf(size, sizeof size, "%zx\r\n", body.size());
            out += size + body + "\r\n0\r\n\r\n";
        } else if (chunked) {
            out += "0\r\n\r\n";
        } else {
            out += body;
        }
        countBody(body.size());
    }
    return c.write(out) && keepAlive;
}

// The stall comes before the delay, so the delay runs from the release. A false from either one
// closes the connection without an answer.
bool HttpPeer::State::deliver(Connection& c, const HttpRequest& req, HttpResponse r, bool keepAlive) {
    if (r.delivery == HttpResponse::Delivery::CloseUnanswered) return false;
    if (r.delivery == HttpResponse::Delivery::StallUntilRelease && !stall(c)) return false;
    if (r.delay.count() > 0 && !pause(r.delay)) return false;
    return sendResponse(c, req, r.status, std::move(r.headers), r.body, keepAlive);
}

// Blocks until the next release. True means it came, false that the client left or the peer is
// stopping. The generation is read under the same lock that publishes the count, so a release
// issued after waitForStalled returns is sure to end this stall.
bool HttpPeer::State::stall(Connection& c) {
    std::unique_lock<std::mutex> lk(mu);
    const unsigned generation = releaseGeneration;
    ++stalled;
    cv.notify_all();
    bool released = false;
    while (!stopping) {
        if (releaseGeneration != generation) {
            released = true;
            break;
        }
        if (c.clientGone()) break;
        // The wait is bounded because a client hanging up notifies no condition variable, so the
        // socket has to be looked at again after about 20 ms.
        cv.wait_for(lk, std::chrono::milliseconds(20));
    }
    --stalled;
    cv.notify_all();
    return released;
}

// Sleeps for d but wakes at once on stop, returning false. Other notifications re-test the
// predicate and don't shorten the sleep.
bool HttpPeer::State::pause(std::chrono::milliseconds d) {
    std::unique_lock<std::mutex> lk(mu);
    cv.wait_for(lk, d, [this] { return stopping; });
    return !stopping;
}

// Sends the head, then the body piece by piece, applying the route's stalls, pauses and early
// close. As in sendResponse, the result says whether the connection goes on; an early close
// returns false with the body cut short.
bool HttpPeer::State::serveFile(Connection& c, const HttpRequest& req, const Route& route, bool keepAlive) {
    const FileOptions& o = route.options;
    const std::string& bytes = *route.bytes;
    const bool head = req.method == "HEAD";
    if (head) {
        // The stall comes first, so a HEAD can be held and then refused.
        if (o.stallHead && !stall(c)) return false;
        if (o.headNotFound)
            return sendResponse(c, req, 404, {{"Content-Type", "text/html"}}, htmlPage(404), keepAlive);
        if (o.refuseHead)
            return sendResponse(c, req, 405, {{"Allow", "GET"}, {"Content-Type", "text/html"}}, htmlPage(405),
                                keepAlive);
    } else if (req.method != "GET") {
        return sendResponse(c, req, 405, {{"Allow", "GET, HEAD"}, {"Content-Type", "text/html"}},
                            htmlPage(405), keepAlive);
    }

    int status = 200;
    std::size_t first = 0;
    std::size_t length = bytes.size();
    HttpHeaders headers{{"Content-Type", o.contentType}};
    // With ranges ignored the Range header isn't read and Accept-Ranges is left out: the client
    // gets 200 and the entire file.
    if (!o.ignoreRange) {
        headers.emplace_back("Accept-Ranges", "bytes");
        const std::string rangeHeader = req.header("Range");
        ByteRange range;
        const RangeParse parsed =
            rangeHeader.empty() ? RangeParse::None : parseRange(rangeHeader, bytes.size(), range);
        if (parsed == RangeParse::Unsatisfiable) {
            return sendResponse(
                c, req, 416,
                {{"Content-Range", "bytes */" + std::to_string(bytes.size())}, {"Content-Type", "text/html"}},
                htmlPage(416), keepAlive);
        }
        if (parsed == RangeParse::Valid) {
            status = 206;
            first = range.first;
            // Both ends are inclusive: bytes 10 to 19 make a length of 10.
            length = range.last - range.first + 1;
            headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                      std::to_string(range.last) + "/" +
                                                      std::to_string(bytes.size()));
        }
    }
    const bool chunked = o.framing == FileOptions::Framing::Chunked;
    // Without a length or chunks, the end of the connection is what marks the end of the body, so
    // it can't be kept alive.
    if (o.framing == FileOptions::Framing::CloseDelimited) keepAlive = false;
    if (chunked) headers.emplace_back("Transfer-Encoding", "chunked");
    if (o.framing == FileOptions::Framing::ContentLength)
        headers.emplace_back("Content-Length", std::to_string(length));
    if (!keepAlive) headers.emplace_back("Connection", "close");

    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
    for (const auto& [k, v] : headers) out += k + ": " + v + "\r\n";
    out += "\r\n";
    if (!c.write(out)) return false;
    if (head) return keepAlive;

    // At least one byte per piece: zero would keep the loop from advancing, and in chunked framing
    // a zero-size chunk ends the body.
    const std::size_t chunk = std::max<std::size_t>(o.chunkSize, 1);
    bool stalledOnce = false;
    std::size_t sent = 0;
    for (;;) {
        // Counts body bytes of this response, not file offsets: for range 100-199 a stall after 50
        // comes once byte 149 is out. Zero stalls right after the head. The test stands before the
        // end check, so a threshold equal to the length still takes effect.
        if (o.stallAfterBodyBytes && !stalledOnce && sent >= *o.stallAfterBodyBytes) {
            stalledOnce = true;
            if (!stall(c)) return false;
        }
        // Tested before the end of the body, so a limit equal to the length closes a chunked
        // response without its final chunk.
        if (o.closeAfterBodyBytes && sent >= *o.closeAfterBodyBytes) return false;
        if (sent >= length) break;
        std::size_t n = std::min(chunk, length - sent);
        // Cuts the piece to land exactly on the threshold: with pieces of 1000 and a stall after
        // 1500 it sends 1000, then 500, then stalls. The subtraction can't wrap, because sent is
        // below the threshold while stalledOnce is false.
        if (o.stallAfterBodyBytes && !stalledOnce) n = std::min(n, *o.stallAfterBodyBytes - sent);
        if (o.closeAfterBodyBytes) n = std::min(n, *o.closeAfterBodyBytes - sent);
        if (chunked) {
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", n);
            if (!c.write(size)) return false;
        }
        if (!c.write(bytes.data() + first + sent, n)) return false;
        if (chunked && !c.write("\r\n", 2)) return false;
        sent += n;
        countBody(n);
        if (o.pauseBetweenChunks.count() > 0 && sent < length && !pause(o.pauseBetweenChunks)) return false;
    }
    if (chunked && !c.write("0\r\n\r\n")) return false;
    return keepAlive;
}

HttpPeer::HttpPeer() : HttpPeer(Options{}) {}

// A failed start is reported through running() and error(). A connection limit of zero is raised
// to one, since the accept loop waits for active to fall below the limit and would otherwise
// accept nothing.
HttpPeer::HttpPeer(const Options& options) : state_(std::make_shared<State>()) {
    state_->options = options;
    if (state_->options.maxConnections == 0) state_->options.maxConnections = 1;
    state_->ok = state_->start();
}

// Blocks until the accept thread and the connection threads have ended, so a handler still running
// must return first.
HttpPeer::~HttpPeer() {
    state_->stop();
}

std::unique_ptr<HttpPeer> HttpPeer::https() {
    Options o;
    // The options hold a pointer; start() reads the certificate files through it during
    // construction, and secure() later tests it for null.
    o.tls = &TestCertificates::shared();
    return std::make_unique<HttpPeer>(o);
}

bool HttpPeer::running() const {
    return state_->ok;
}
const std::string& HttpPeer::error() const {
    return state_->error;
}
int HttpPeer::port() const {
    return state_->port;
}
bool HttpPeer::secure() const {
    return state_->options.tls != nullptr;
}

std::string HttpPeer::baseUrl(const std::string& host) const {
    return std::string(secure() ? "https://" : "http://") + host + ":" + std::to_string(port());
}

// "a.bin" and "/a.bin" give the same URL, and an empty path gives the base URL without a slash.
std::string HttpPeer::url(const std::string& path, const std::string& host) const {
    if (!path.empty() && path.front() != '/') return baseUrl(host) + "/" + path;
    return baseUrl(host) + path;
}

// Replaces whatever the path had; a response in progress keeps the old bytes. The path is compared
// with the request's path before any percent decoding, so it needs its leading slash and no query.
void HttpPeer::addFile(const std::string& path, std::string bytes, const FileOptions& options) {
    Route r;
    r.kind = Route::Kind::File;
    r.bytes = std::make_shared<const std::string>(std::move(bytes));
    r.options = options;
    std::lock_guard<std::mutex> lk(state_->mu);
    state_->routes[path] = std::move(r);
}

// Keeps the bytes and changes how later requests are served; responses under way use their own
// copy of the options. A path that is absent or isn't a file is left alone.
void HttpPeer::setFileOptions(const std::string& path, const FileOptions& options) {
    std::lock_guard<std::mutex> lk(state_->mu);
    auto it = state_->routes.find(path);
    if (it != state_->routes.end() && it->second.kind == Route::Kind::File) it->second.options = options;
}

void HttpPeer::addRedirect(const std::string& path, const std::string& location, int status) {
    Route r;
    r.kind = Route::Kind::Redirect;
    r.location = location;
    r.status = status;
    std::lock_guard<std::mutex> lk(state_->mu);
    state_->routes[path] = std::move(r);
}

void HttpPeer::addResponse(const std::string& path, const HttpResponse& response) {
    Route r;
    r.kind = Route::Kind::Response;
    r.response = response;
    std::lock_guard<std::mutex> lk(state_->mu);
    state_->routes[path] = std::move(r);
}

void HttpPeer::addErrorPage(const std::string& path, int status) {
    addResponse(path, HttpResponse{status, {{"Content-Type", "text/html"}}, htmlPage(status)});
}

// The handler is called on connection threads, possibly several at once, so state it shares needs
// its own locking.
void HttpPeer::addHandler(const std::string& path, HttpHandler handler) {
    Route r;
    r.kind = Route::Kind::Handler;
    r.handler = std::move(handler);
    std::lock_guard<std::mutex> lk(state_->mu);
    state_->routes[path] = std::move(r);
}

void HttpPeer::remove(const std::string& path) {
    std::lock_guard<std::mutex> lk(state_->mu);
    state_->routes.erase(path);
}

// Ends the stalls waiting now; one that begins later waits for the next call.
void HttpPeer::release() {
    {
        std::lock_guard<std::mutex> lk(state_->mu);
        ++state_->releaseGeneration;
    }
    state_->cv.notify_all();
}

std::size_t HttpPeer::stalledNow() const {
    std::lock_guard<std::mutex> lk(state_->mu);
    return state_->stalled;
}

// Waits for exactly count, so 0 waits until no response is stalled, and a higher number doesn't
// satisfy it. Returns false when the bound passes first.
bool HttpPeer::waitForStalled(std::size_t count, std::chrono::milliseconds bound) const {
    std::unique_lock<std::mutex> lk(state_->mu);
    return state_->cv.wait_for(lk, bound, [&] { return state_->stalled == count; });
}

// Returns a copy, as connection threads may append to the log at the same time.
std::vector<HttpRequest> HttpPeer::requests() const {
    std::lock_guard<std::mutex> lk(state_->mu);
    return state_->log;
}

std::vector<HttpRequest> HttpPeer::requests(const std::string& method) const {
    std::lock_guard<std::mutex> lk(state_->mu);
    std::vector<HttpRequest> out;
    for (const HttpRequest& r : state_->log)
        if (r.method == method) out.push_back(r);
    return out;
}

std::size_t HttpPeer::requestCount() const {
    std::lock_guard<std::mutex> lk(state_->mu);
    return state_->log.size();
}

std::size_t HttpPeer::requestCount(const std::string& method) const {
    std::lock_guard<std::mutex> lk(state_->mu);
    return static_cast<std::size_t>(std::count_if(state_->log.begin(), state_->log.end(),
                                                  [&](const HttpRequest& r) { return r.method == method; }));
}

// Accepts count or more, in contrast to waitForStalled, since the log grows until clearRequests
// empties it.
bool HttpPeer::waitForRequests(std::size_t count, std::chrono::milliseconds bound) const {
    std::unique_lock<std::mutex> lk(state_->mu);
    return state_->cv.wait_for(lk, bound, [&] { return state_->log.size() >= count; });
}

// The byte and connection counters keep running, while waitForRequests counts from zero again.
void HttpPeer::clearRequests() {
    std::lock_guard<std::mutex> lk(state_->mu);
    state_->log.clear();
}

// Counts body bytes, error pages included, without heads or chunk framing, over all connections
// since construction.
std::size_t HttpPeer::bodyBytesSent() const {
    std::lock_guard<std::mutex> lk(state_->mu);
    return state_->bodyBytes;
}

std::size_t HttpPeer::connectionsAccepted() const {
    std::lock_guard<std::mutex> lk(state_->mu);
    return state_->accepted;
}

// Includes connections whose handshake failed or that sent no request. A connection counts as
// ended once its socket is closed.
std::size_t HttpPeer::connectionsEnded() const {
    std::lock_guard<std::mutex> lk(state_->mu);
    return state_->accepted - state_->active;
}

}  // namespace qz::test
