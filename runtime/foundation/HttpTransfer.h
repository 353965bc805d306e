#pragma once

#include <curl/curl.h>

#include <string>

// What every HTTP transfer of the host shares, so the rules live in one place.
namespace qz::http {

// libcurl's process-wide set-up (with the TLS library's thread-safety set-up). Idempotent and thread-safe: the
// first call does the work, every later one returns at once; call it on the main thread before any transfer.
void globalInit();

// Only http and https (also behind redirects), peers and host names verified, no signals (transfers run on
// worker threads), a connect time-out, and `caFile` as the trusted authorities when it is not empty (it replaces
// the system's). Redirects are followed only where the caller turns them on.
void setSafeOptions(CURL* curl, long connectTimeoutSeconds, const std::string& caFile = "");

// Ends a transfer that moves fewer than `bytesPerSecond` for `seconds`, so a stalled server fails it.
void setLowSpeedLimit(CURL* curl, long bytesPerSecond, long seconds);

// The last HTTP status, 0 when there was none.
long responseCode(CURL* curl);

inline bool isSuccessStatus(long code) { return code >= 200 && code < 300; }

}  // namespace qz::http
