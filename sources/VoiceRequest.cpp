/*
 * Carries out one HTTP transfer for a Request on a worker thread: an upload posts the payload from
 * memory and collects the answer in a string, while a download streams the answer into a pending
 * file. Both take their limits from the request, and both succeed only when curl ends without an
 * error and the status is 200. The results are stored last, followed by markDone. The main thread
 * may release the request right after that, so a worker must not touch it again.
 */
#include "sources/VoiceRequest.h"

#include <curl/curl.h>

#include <cstdio>

#include "runtime/engine/CCLog.h"
#include "runtime/foundation/HttpTransfer.h"
#include "sources/ios/Recorder/VoicePendingFile.h"

using cocos2d::CCLog;

namespace {

// Curl delivers the body in pieces, so each one is appended. The length is passed along, which
// keeps zero bytes; returning any other number would abort the transfer.
size_t appendToString(char* data, size_t size, size_t count, void* userdata) {
    static_cast<std::string*>(userdata)->append(data, size * count);
    return size * count;
}

struct FileSink {
    FILE* file = nullptr;
    size_t written = 0;
};

size_t appendToFile(char* data, size_t size, size_t count, void* userdata) {
    auto* sink = static_cast<FileSink*>(userdata);
    // fwrite counts whole items, so the count is turned into bytes. With size 1 and count 1000, a
    // disk that fills up after 600 gives 600, which curl treats as a write error.
    const size_t n = std::fwrite(data, size, count, sink->file);
    sink->written += n * size;
    return n * size;  // a short write ends the transfer with an error
}

using qz::http::responseCode;

// Options both transfers share: the host's safe options; redirects are not followed.
void setCommonOptions(CURL* curl, const VoiceTransferSettings& settings) {
    qz::http::setSafeOptions(curl, settings.connectTimeoutSeconds, settings.caFile);
}

}  // namespace

Request::Request(std::string url_, int32_t handler_, VoiceTransferSettings settings_)
    : url(std::move(url_)), handler(handler_), settings(std::move(settings_)) {}

std::string voiceDownloadPath(const std::string& folder, const std::string& url) {
    const size_t k = url.rfind('/');
    if (k == std::string::npos) return folder + "_" + ".amr";
    const std::string last = url.substr(k + 1);
    // For folder "v/" and URL "x/a/b", k is 3, m is 1 and the result is "v/a_b.amr". For "a/b"
    // there is no earlier slash, so second is all the text before k, "a". The case k == 0 is kept
    // apart because k - 1 would wrap to the largest value and the search would find the same slash
    // again.
    const size_t m = k == 0 ? std::string::npos : url.rfind('/', k - 1);
    const std::string second = m == std::string::npos ? url.substr(0, k) : url.substr(m + 1, k - m - 1);
    return folder + second + "_" + last + ".amr";
}

void asynchronousUpload(Request* request) {
    std::string response;
    long status = 0;
    bool performed = false;
    char errorBuffer[CURL_ERROR_SIZE + 1] = {};

    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: audio/amr; rate=8000");
    const std::string length = "Content-Length:" + std::to_string(request->payloadLength);
    if (headers) {
        curl_slist* more = curl_slist_append(headers, length.c_str());
        if (more) {
            headers = more;
        } else {
            // A failed append returns null and leaves the old list as it was, so the list is freed
            // here. With headers null no handle is created, and the upload ends as a failure with
            // status 0.
            curl_slist_free_all(headers);
            headers = nullptr;
        }
    }
    CURL* curl = headers ? curl_easy_init() : nullptr;
    if (!curl) {
        CCLog("Failed to create CURL connection");
    } else {
        const char* url = request->url.c_str();
        // The options form a chain that stops at the first failure, so a partly configured handle
        // never sends anything.
        CURLcode code = curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
        if (code != CURLE_OK) {
            CCLog("Failed to set error buffer [%d]\n", code);
        } else if ((code = curl_easy_setopt(curl, CURLOPT_URL, url)) != CURLE_OK) {
            CCLog("Failed to set URL [%s]\n", errorBuffer);
        } else if ((code = curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers)) != CURLE_OK) {
            CCLog("Failed to set headerlist [%s]\n", errorBuffer);
        } else if ((code = curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(request->payloadLength))) !=
                       CURLE_OK ||
                   (code = curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request->payload.data())) != CURLE_OK) {
            CCLog("Failed to set post field [%s]\n", errorBuffer);
        } else if ((code = curl_easy_setopt(curl, CURLOPT_TIMEOUT, request->settings.timeoutSeconds)) !=
                   CURLE_OK) {
            CCLog("Failed to set timeout [%s]\n", errorBuffer);
        } else if ((code = curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendToString)) != CURLE_OK) {
            CCLog("Failed to set writer [%s]\n", errorBuffer);
        } else if ((code = curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response)) != CURLE_OK) {
            CCLog("Failed to set write data [%s]\n", errorBuffer);
        } else {
            setCommonOptions(curl, request->settings);
            // Blocks until the transfer ends or times out. Curl uses the payload, the header list
            // and the error buffer in place without copying them, so they must all outlive this
            // call.
            code = curl_easy_perform(curl);
            if (code != CURLE_OK) {
                CCLog("Failed to perform [%s]\n", errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
            }
            performed = code == CURLE_OK;
            status = responseCode(curl);
        }
        curl_easy_cleanup(curl);
    }
    curl_slist_free_all(headers);

    request->response = std::move(response);
    request->status = static_cast<int32_t>(status);
    // An answer cut off half-way is no recognition result, whatever its status said.
    request->succeeded = performed && status == 200;
    request->markDone();
}

void asynchronousDownload(Request* request) {
    const std::string& folder = request->payload;
    const std::string path = voiceDownloadPath(folder, request->url);
    CCLog("path:%s", folder.c_str());
    CCLog("path:%s", path.c_str());

    long status = 0;
    bool complete = false;
    // Written under a temporary name beside the target and renamed once whole, so the voice name never holds
    // a cut-off file or an error page, and an older copy survives a failed fetch.
    VoicePendingFile out(path);
    if (!out.get()) {
        CCLog("voice download: cannot create a file beside %s", path.c_str());
    } else {
        FileSink sink{out.get()};
        CURL* curl = curl_easy_init();
        if (!curl) {
            CCLog("Failed to create CURL connection");
        } else {
            curl_easy_setopt(curl, CURLOPT_URL, request->url.c_str());
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendToFile);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
            curl_easy_setopt(curl, CURLOPT_TIMEOUT, request->settings.timeoutSeconds);
            setCommonOptions(curl, request->settings);
            const CURLcode code = curl_easy_perform(curl);
            // Read before the cleanup destroys the handle. An error page such as a 404 still ends
            // with CURLE_OK, so the status has to be tested as well, and an empty answer with
            // status 200 is refused too.
            status = responseCode(curl);
            if (code != CURLE_OK) CCLog("voice download failed: %s", curl_easy_strerror(code));
            complete = code == CURLE_OK && status == 200 && sink.written > 0;
            curl_easy_cleanup(curl);
        }
        CCLog("[url : %s]", request->url.c_str());
        // The rename is tried only for a complete file. If it fails, the status stays 200 while
        // succeeded is false, which downUpdate logs as an incomplete download.
        if (complete && !out.commit()) {
            CCLog("voice download: cannot complete %s", path.c_str());
            complete = false;
        }
    }

    request->status = static_cast<int32_t>(status);
    request->succeeded = complete;
    request->markDone();
}
