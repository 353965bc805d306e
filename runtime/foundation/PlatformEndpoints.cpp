/*
 * Hands out server addresses taken from the build settings, each passed through rooted, which
 * swaps in the override g_server when one is set. setServer checks its input completely before
 * storing a normalised scheme, host and port, and reset empties the override again. Because the
 * address is worked out on each call, a change affects later calls but not strings already
 * returned. g_mutex guards the override.
 */
#include "runtime/foundation/PlatformEndpoints.h"

#include <mutex>

#include "qz/BuildSettings.h"
#include "runtime/foundation/NSURL.h"

namespace {

std::mutex g_mutex;
std::string g_server;  // "scheme://host:port", empty for the build's own addresses

std::string rooted(const char* address) {
    std::lock_guard<std::mutex> lk(g_mutex);
    if (g_server.empty()) return address;
    const std::string text = address;
    const std::size_t authority = text.find("//");
    const std::size_t path = authority == std::string::npos ? std::string::npos : text.find('/', authority + 2);
    return g_server + (path == std::string::npos ? std::string("/") : text.substr(path));
}

}  // namespace

std::string PlatformEndpoints::accountApiRoot() { return rooted(qz::settings::kPlatformApiRoot); }
std::string PlatformEndpoints::eventLogRoot() { return rooted(qz::settings::kPlatformEventLogRoot); }
std::string PlatformEndpoints::logReportRoot() { return rooted(qz::settings::kPlatformLogReportRoot); }
std::string PlatformEndpoints::integrationApiBase() { return rooted(qz::settings::kIntegrationApiBase); }

bool PlatformEndpoints::setServer(const std::string& server, std::string& error) {
    const auto url = NSURL::URLWithString(server);
    if (!url || !url->isHTTP() || (url->scheme() != "http" && url->scheme() != "https")) {
        error = "needs http://HOST:PORT or https://HOST:PORT";
        return false;
    }
    if (url->port() <= 0) {
        error = "needs a port (1 to 65535)";
        return false;
    }
    if (!url->user().empty() || (url->path() != "" && url->path() != "/") || url->hasQuery() || url->hasFragment()) {
        error = "takes no user, path, query or fragment";
        return false;
    }
    std::string host = url->host();
    // A host with colons is an IPv6 literal; without the brackets its last group could not be told
    // from the port.
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    std::lock_guard<std::mutex> lk(g_mutex);
    // Rebuilt from the parsed parts, which drops a trailing "/" so that rooted does not produce a
    // double slash.
    g_server = url->scheme() + "://" + host + ":" + std::to_string(url->port());
    return true;
}

void PlatformEndpoints::reset() {
    std::lock_guard<std::mutex> lk(g_mutex);
    g_server.clear();
}
