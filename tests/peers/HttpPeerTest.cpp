/*
 * Runs real libcurl transfers against the HttpPeer test server and compares what the client
 * received with what the server recorded. Tests register paths on the peer, call fetch() for one
 * blocking transfer, then inspect the returned Fetch and the peer's request list or counters. The
 * fixture offers a 1000-byte /pkg.zip, while the lifetime and TLS tests own their peer because
 * they destroy it or need https. Transfers that must hang run on another thread, so the test
 * thread can wait for the stall and then end it.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "tests/support/HttpPeer.h"
#include "tests/support/TestCertificates.h"

namespace {

using namespace std::chrono_literals;
using qz::test::FileOptions;
using qz::test::HttpPeer;
using qz::test::HttpRequest;
using qz::test::HttpResponse;
using qz::test::TestCertificates;

// The transfer result and the HTTP status are separate: a 404 or 503 page still has code CURLE_OK,
// because libcurl does not treat such statuses as failures by default.
struct Fetch {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::string headers;
    // libcurl reports -1 when the response announces no length, so -1 also serves as the starting
    // value.
    curl_off_t contentLength = -1;
    std::string error;
};

// The callback serves both body and headers, and out must point to a std::string. It has to return
// the full byte count, since libcurl takes a different count as a write error and aborts the
// transfer.
size_t appendTo(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// One transfer with a fresh easy handle; setup adjusts it.
Fetch fetch(const std::string& url, const std::function<void(CURL*)>& setup = {}) {
    Fetch f;
    CURL* h = curl_easy_init();
    // The buffer starts empty so that error stays an empty string when libcurl writes no message.
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendTo);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &f.body);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, appendTo);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &f.headers);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    // Some fetches run on threads started with std::async, where libcurl's use of signals for
    // timeouts would be a hazard.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 60L);  // a hang fails the test instead of blocking the run
    // Setup runs after the defaults, so a test can override any of them, and before the transfer
    // begins.
    if (setup) setup(h);
    f.code = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &f.status);
    curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &f.contentLength);
    f.error = error;
    // The handle holds pointers to f.body, f.headers and error, so it is cleaned up while they
    // still exist and after the last getinfo call.
    curl_easy_cleanup(h);
    return f;
}

void head(CURL* h) {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
}

// The bytes are the same on every run, and i / 13 shifts the pattern so that it repeats after 169
// bytes rather than 26. Positions 0, 1 and 13 give a, h and o, the last from (91 + 1) % 26 = 14. A
// slice taken at a slightly wrong offset therefore does not match.
std::string sample(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
    return s;
}

class HttpPeerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp() keeps the test body from running against a peer that did not
        // start.
        ASSERT_TRUE(peer.running()) << peer.error();
        peer.addFile("/pkg.zip", data);
    }
    HttpPeer peer;
    const std::string data = sample(1000);
};

TEST_F(HttpPeerTest, HeadGivesLengthAndRangesGive206) {
    Fetch h = fetch(peer.url("/pkg.zip"), head);
    EXPECT_EQ(h.code, CURLE_OK) << h.error;
    EXPECT_EQ(h.status, 200);
    // The length comes from the response header, as a HEAD answer carries no body.
    EXPECT_EQ(h.contentLength, 1000);
    EXPECT_TRUE(h.body.empty());

    Fetch whole = fetch(peer.url("/pkg.zip"));
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, data);

    // Resuming at 600 makes libcurl ask for "bytes=600-", which leaves the last 400 of the 1000
    // bytes. The recorded request is compared further down.
    Fetch resumed =
        fetch(peer.url("/pkg.zip"), [](CURL* c) { curl_easy_setopt(c, CURLOPT_RESUME_FROM, 600L); });
    EXPECT_EQ(resumed.code, CURLE_OK) << resumed.error;
    EXPECT_EQ(resumed.status, 206);
    EXPECT_EQ(resumed.body, data.substr(600));
    EXPECT_NE(resumed.headers.find("Content-Range: bytes 600-999/1000"), std::string::npos)
        << resumed.headers;

    struct Case {
        const char* range;
        long status;
        std::string body;
    };
    // "-10" asks for the last ten bytes, 990 to 999. "990-5000" is cut to the end of the file and
    // yields the same ten. "1000-" starts just past the last byte, so nothing can be served and
    // the answer is 416.
    for (const Case& c : {Case{"100-199", 206, data.substr(100, 100)}, Case{"-10", 206, data.substr(990)},
                          Case{"990-5000", 206, data.substr(990)}, Case{"1000-", 416, "<html>"}}) {
        SCOPED_TRACE(c.range);
        Fetch r =
            fetch(peer.url("/pkg.zip"), [&](CURL* h2) { curl_easy_setopt(h2, CURLOPT_RANGE, c.range); });
        EXPECT_EQ(r.status, c.status);
        if (c.status == 206) {
            EXPECT_EQ(r.body, c.body);
        } else {
            // rfind with position 0 tests for a prefix, so only the start of the error page has to
            // match.
            EXPECT_EQ(r.body.rfind(c.body, 0), 0u) << r.body;
        }
    }

    auto gets = peer.requests("GET");
    // Index 1 is the resumed fetch, after the whole download at index 0. The assertion guards that
    // access.
    ASSERT_GE(gets.size(), 2u);
    EXPECT_EQ(gets[1].header("range"), "bytes=600-");
    EXPECT_EQ(peer.requests("HEAD").size(), 1u);
}

TEST_F(HttpPeerTest, HeadAndRangeModes) {
    FileOptions ignore;
    ignore.ignoreRange = true;
    peer.addFile("/ignore", data, ignore);
    // CURLOPT_RANGE is used because libcurl itself fails a CURLOPT_RESUME_FROM download when the
    // server answers with the whole file.
    Fetch r = fetch(peer.url("/ignore"), [](CURL* c) { curl_easy_setopt(c, CURLOPT_RANGE, "600-"); });
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, data);
    // The peer records the header even when told to ignore it, and header() finds it whatever the
    // case of the name: "range" worked above.
    EXPECT_EQ(peer.requests().back().header("Range"), "bytes=600-");

    FileOptions notFound;
    notFound.headNotFound = true;
    peer.addFile("/nohead", data, notFound);
    // The option affects HEAD alone; the plain GET that follows still receives the file.
    EXPECT_EQ(fetch(peer.url("/nohead"), head).status, 404);
    EXPECT_EQ(fetch(peer.url("/nohead")).body, data);

    FileOptions refuse;
    refuse.refuseHead = true;
    peer.addFile("/refuse", data, refuse);
    Fetch refused = fetch(peer.url("/refuse"), head);
    EXPECT_EQ(refused.status, 405);
    EXPECT_NE(refused.headers.find("Allow: GET"), std::string::npos);
    EXPECT_EQ(fetch(peer.url("/refuse")).body, data);
}

TEST_F(HttpPeerTest, FramingsDeliverTheWholeBody) {
    const std::string big = sample(300000);
    struct Case {
        const char* name;
        FileOptions::Framing framing;
        std::size_t chunk;
        std::chrono::milliseconds pause;
    };
    // 4096 and 7777 do not divide 300000, so those bodies end in a short piece: 73 * 4096 = 299008
    // leaves 992. The paced case sends three pieces of 100000 so that its pauses stay few.
    for (const Case& c : {Case{"length", FileOptions::Framing::ContentLength, 4096, 0ms},
                          Case{"chunked", FileOptions::Framing::Chunked, 1000, 0ms},
                          Case{"close", FileOptions::Framing::CloseDelimited, 7777, 0ms},
                          Case{"paced", FileOptions::Framing::Chunked, 100000, 1ms}}) {
        SCOPED_TRACE(c.name);
        FileOptions o;
        o.framing = c.framing;
        o.chunkSize = c.chunk;
        o.pauseBetweenChunks = c.pause;
        // Adding the same path again replaces the earlier file and its options, so one URL serves
        // all four cases.
        peer.addFile("/big", big, o);
        Fetch f = fetch(peer.url("/big"));
        EXPECT_EQ(f.code, CURLE_OK) << f.error;
        EXPECT_EQ(f.body, big);
        Fetch h = fetch(peer.url("/big"), head);
        // Only Content-Length framing can announce a size in the headers; chunked and
        // close-delimited answers leave libcurl with -1.
        EXPECT_EQ(h.contentLength, c.framing == FileOptions::Framing::ContentLength ? 300000 : -1);
    }
}

TEST_F(HttpPeerTest, CloseAfterBytesCutsTheBody) {
    for (auto framing : {FileOptions::Framing::ContentLength, FileOptions::Framing::Chunked}) {
        FileOptions o;
        o.framing = framing;
        o.closeAfterBodyBytes = 600;
        peer.addFile("/cut", data, o);
        Fetch f = fetch(peer.url("/cut"));
        // Closing after 600 of 1000 bytes breaks the announced length in one framing and omits the
        // final chunk in the other. libcurl reports an error for both, yet the bytes already
        // delivered stay in the body.
        EXPECT_NE(f.code, CURLE_OK);
        EXPECT_EQ(f.body, data.substr(0, 600));
    }
}

TEST_F(HttpPeerTest, RedirectChainsAreFollowed) {
    // One hop uses an absolute URL and the other a bare path, so both forms of Location are
    // covered.
    peer.addRedirect("/a", peer.url("/b"), 301);
    peer.addRedirect("/b", "/pkg.zip", 302);
    Fetch followed = fetch(peer.url("/a"), [](CURL* c) { curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L); });
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, data);
    auto seen = peer.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].path, "/a");
    EXPECT_EQ(seen[1].path, "/b");
    EXPECT_EQ(seen[2].path, "/pkg.zip");

    // Without CURLOPT_FOLLOWLOCATION, libcurl returns the 301 itself, which lets the header be
    // examined.
    Fetch first = fetch(peer.url("/a"));
    EXPECT_EQ(first.status, 301);
    EXPECT_NE(first.headers.find("Location: " + peer.url("/b")), std::string::npos);
}

TEST_F(HttpPeerTest, ErrorPagesAndUnknownPaths) {
    peer.addErrorPage("/down", 503);
    Fetch f = fetch(peer.url("/down"));
    EXPECT_EQ(f.status, 503);
    EXPECT_NE(f.body.find("<html>"), std::string::npos);
    EXPECT_NE(f.headers.find("Content-Type: text/html"), std::string::npos);

    Fetch missing = fetch(peer.url("/nothing?x=1"));
    EXPECT_EQ(missing.status, 404);
    // The query is split off at the question mark and recorded apart from the path, for unknown
    // paths as well.
    EXPECT_EQ(peer.requests().back().path, "/nothing");
    EXPECT_EQ(peer.requests().back().query, "x=1");
}

TEST_F(HttpPeerTest, StalledBodyWaitsForReleaseAndEndsWithThePeer) {
    FileOptions o;
    o.stallAfterBodyBytes = 100;
    peer.addFile("/stall", data, o);
    // std::launch::async is required: a deferred task would not start until get(), and the wait
    // for the stall below would see no client.
    auto released = std::async(std::launch::async, [&] { return fetch(peer.url("/stall")); });
    // The client must be stalled before release() is called, otherwise the release could come too
    // early to free it.
    ASSERT_TRUE(peer.waitForStalled(1, 10s));
    peer.release();
    Fetch f = released.get();
    EXPECT_EQ(f.code, CURLE_OK) << f.error;
    EXPECT_EQ(f.body, data);

    // A client that gives up is noticed, so the stalled connection does not linger.
    auto gaveUp = std::async(std::launch::async, [&] {
        return fetch(peer.url("/stall"), [&](CURL* c) {
            // libcurl calls the progress function only when CURLOPT_NOPROGRESS is switched off.
            curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
            // The unary plus turns the lambda into a plain function pointer, which a variadic call
            // such as curl_easy_setopt needs.
            curl_easy_setopt(
                c, CURLOPT_XFERINFOFUNCTION,
                +[](void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
                    // A nonzero return aborts the transfer, so the client gives up once the peer
                    // reports a stalled connection.
                    return static_cast<HttpPeer*>(p)->stalledNow() > 0 ? 1 : 0;
                });
            curl_easy_setopt(c, CURLOPT_XFERINFODATA, &peer);
        });
    });
    EXPECT_EQ(gaveUp.get().code, CURLE_ABORTED_BY_CALLBACK);
    EXPECT_TRUE(peer.waitForStalled(0, 10s));
}

TEST(HttpPeerLifetime, DestroyingThePeerEndsStalledClients) {
    auto peer = std::make_unique<HttpPeer>();
    FileOptions body;
    body.stallAfterBodyBytes = 10;
    peer->addFile("/body", sample(100), body);
    FileOptions probe;
    probe.stallHead = true;
    peer->addFile("/probe", sample(100), probe);
    // Both URLs are built beforehand so the client threads do not touch the peer object while it
    // is being destroyed.
    const std::string bodyUrl = peer->url("/body");
    const std::string probeUrl = peer->url("/probe");
    auto a = std::async(std::launch::async, [&] { return fetch(bodyUrl); });
    auto b = std::async(std::launch::async, [&] { return fetch(probeUrl, head); });
    ASSERT_TRUE(peer->waitForStalled(2, 10s));
    // The peer is destroyed while one client waits in the middle of a body and the other for the
    // answer to a HEAD. Both get() calls below depend on those transfers ending.
    peer.reset();
    Fetch fa = a.get();
    Fetch fb = b.get();
    EXPECT_NE(fa.code, CURLE_OK);
    EXPECT_EQ(fa.body.size(), 10u);
    EXPECT_NE(fb.code, CURLE_OK);
}

TEST_F(HttpPeerTest, HandlersSeeTheWholeRequest) {
    // The reply echoes parts of the request, so the client can check what the handler saw: the
    // query comes without its question mark, and x-token matches the X-Token header that was sent.
    peer.addHandler("/api/voice", [](const HttpRequest& r) {
        HttpResponse out;
        out.status = 201;
        out.headers = {{"X-Echo-Length", std::to_string(r.body.size())}, {"Content-Type", "text/plain"}};
        out.body = r.method + " " + r.path + " " + r.query + " " + r.header("x-token");
        return out;
    });
    const std::string big = sample(2 * 1024 * 1024);  // large enough for an "Expect: 100-continue"
    // libcurl does not copy this list or the posted data, so both must live until the fetch
    // returns. The list is freed only after that.
    curl_slist* headers = curl_slist_append(nullptr, "X-Token: abc");
    Fetch f = fetch(peer.url("/api/voice?lang=zh"), [&](CURL* c) {
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, big.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(big.size()));
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    });
    curl_slist_free_all(headers);
    EXPECT_EQ(f.code, CURLE_OK) << f.error;
    EXPECT_EQ(f.status, 201);
    EXPECT_EQ(f.body, "POST /api/voice lang=zh abc");
    EXPECT_NE(f.headers.find("X-Echo-Length: 2097152"), std::string::npos);
    auto posts = peer.requests("POST");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, big);
    // libcurl adds this type by itself for CURLOPT_POSTFIELDS.
    EXPECT_EQ(posts[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(posts[0].header("Expect"), "100-continue");

    // A body of unknown size arrives chunked and is recorded decoded.
    struct Source {
        std::string bytes;
        std::size_t at = 0;
    } source{sample(50000)};
    Fetch chunked = fetch(peer.url("/api/voice"), [&](CURL* c) {
        // No size is set for this POST, so libcurl falls back to chunked encoding over HTTP/1.1.
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(
            c, CURLOPT_READFUNCTION, +[](char* buf, size_t size, size_t n, void* p) -> size_t {
                auto* s = static_cast<Source*>(p);
                // At most 3000 bytes are handed over per call, so 50000 bytes need several reads.
                // Once at reaches the end, take is 0, which tells libcurl that the body is
                // complete.
                const size_t take = std::min(size * n, std::min<size_t>(s->bytes.size() - s->at, 3000));
                std::memcpy(buf, s->bytes.data() + s->at, take);
                s->at += take;
                return take;
            });
        curl_easy_setopt(c, CURLOPT_READDATA, &source);
    });
    EXPECT_EQ(chunked.status, 201) << chunked.error;
    EXPECT_EQ(peer.requests("POST").back().body, source.bytes);
    EXPECT_EQ(peer.requests("POST").back().header("Transfer-Encoding"), "chunked");
}

TEST_F(HttpPeerTest, KeepAliveServesSeveralRequestsOnOneConnection) {
    // One handle is reused instead of calling fetch(), because the connection is kept in the
    // handle and a fresh one would connect again.
    CURL* h = curl_easy_init();
    std::string body;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendTo);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    for (int i = 0; i < 3; ++i) {
        // The temporary string may go away after this call, since libcurl copies string options
        // such as the URL.
        curl_easy_setopt(h, CURLOPT_URL, peer.url("/pkg.zip").c_str());
        EXPECT_EQ(curl_easy_perform(h), CURLE_OK);
    }
    curl_easy_cleanup(h);
    EXPECT_EQ(body, data + data + data);
    EXPECT_EQ(peer.connectionsAccepted(), 1u);
    // The peer counts a body after its last write returns, which may be just after the client has it all.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (peer.bodyBytesSent() < 3000u && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(peer.bodyBytesSent(), 3000u);
}

TEST(HttpPeerTls, TrustedAuthorityIsAcceptedOthersAreRefused) {
    auto peer = HttpPeer::https();
    ASSERT_TRUE(peer->running()) << peer->error();
    peer->addFile("/secure.bin", "secret bytes");
    const std::string ca = TestCertificates::shared().caFile();
    // The certificate has to be valid for the address as well as the name, since libcurl also
    // checks the host.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        Fetch ok = fetch(peer->url("/secure.bin", host),
                         [&](CURL* c) { curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str()); });
        EXPECT_EQ(ok.code, CURLE_OK) << ok.error;
        EXPECT_EQ(ok.body, "secret bytes");
    }
    EXPECT_TRUE(peer->requests().back().secure);

    // A second TestCertificates object has its own authority, so trusting it must not make this
    // peer acceptable.
    TestCertificates stranger;
    ASSERT_TRUE(stranger.valid()) << stranger.error();
    Fetch other = fetch(peer->url("/secure.bin"),
                        [&](CURL* c) { curl_easy_setopt(c, CURLOPT_CAINFO, stranger.caFile().c_str()); });
    EXPECT_EQ(other.code, CURLE_PEER_FAILED_VERIFICATION) << other.error;
    Fetch system = fetch(peer->url("/secure.bin"));  // the system's authorities know nothing of this one
    EXPECT_EQ(system.code, CURLE_PEER_FAILED_VERIFICATION) << system.error;
    EXPECT_TRUE(other.body.empty());
    // Only the two accepted fetches count. The refused clients stopped during the TLS handshake,
    // before sending a request.
    EXPECT_EQ(peer->requestCount(), 2u);
}

}  // namespace
