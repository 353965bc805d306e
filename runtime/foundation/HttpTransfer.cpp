/*
 * Puts the shared libcurl rules on an easy handle: globalInit precedes the first handle, the
 * setters precede the transfer, and responseCode is read after it.
 */
#include "runtime/foundation/HttpTransfer.h"

namespace qz::http {

namespace {
constexpr const char* kAllowedProtocols = "http,https";
}

void globalInit() {
    // Threads that arrive during the first call wait for it, by the language's rule for local
    // statics.
    static const bool once = (curl_global_init(CURL_GLOBAL_ALL), true);
    (void)once;
}

void setSafeOptions(CURL* curl, long connectTimeoutSeconds, const std::string& caFile) {
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate to match the host name.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
}

void setLowSpeedLimit(CURL* curl, long bytesPerSecond, long seconds) {
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, bytesPerSecond);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds);
}

long responseCode(CURL* curl) {
    long code = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK) return 0;
    return code;
}

}  // namespace qz::http
