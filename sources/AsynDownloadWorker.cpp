#include "sources/AsynDownloadWorker.h"

#include <curl/curl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <optional>

#include "runtime/engine/CCLog.h"
#include "runtime/foundation/HttpTransfer.h"
#include "sources/ZipUnpacker.h"

namespace cocos2d::extension {

namespace {

int32_t monotonicMilliseconds() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<int32_t>(static_cast<uint32_t>(ms.count()));
}

using qz::http::isSuccessStatus;
using qz::http::responseCode;

// Options both transfers of this service share: the host's safe options and a cap on redirects.
void setCommonOptions(CURL* curl, const AsynDownload::TransferSettings& settings) {
    qz::http::setSafeOptions(curl, settings.connectTimeoutSeconds, settings.caFile);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, settings.maxRedirects);
}

// Header probe: only cancels, never reports.
size_t downLoadHeaderPackage(char*, size_t size, size_t nmemb, void* userdata) {
    const auto* job = static_cast<const AsynDownloadJob*>(userdata);
    if (job->cancelled()) {
        return 0;
    }
    return size * nmemb;
}

int probeProgress(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* job = static_cast<const AsynDownloadJob*>(userdata);
    return job->cancelled() ? 1 : 0;
}

enum class ProbeResult { NotFound, TooLarge, Other };

// Sizes and offsets of this service are 32-bit: anything larger would wrap into a wrong small size.
bool fits32(curl_off_t value) {
    return value <= INT32_MAX;
}

// Asks for the headers only, to learn the remote size. Runs at the start of the worker with a total time-out,
// so it never holds up frames. Only a 2xx answer sets the run's remote size: an error page's length is not
// the package's.
ProbeResult getDownloadFileInfo(AsynDownloadJob& job) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        cocos2d::CCLog("getDownloadFileInfo %ld", 0L);
        return ProbeResult::Other;
    }
    curl_easy_setopt(curl, CURLOPT_URL, job.packageUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "libcurl");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, job.settings.probeTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, downLoadHeaderPackage);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &job);
    curl_easy_setopt(curl, CURLOPT_HEADER, 1L);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    // Progress on only so that a stop ends a probe that hangs.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, probeProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &job);
    setCommonOptions(curl, job.settings);

    long code = 0;
    bool tooLarge = false;
    if (curl_easy_perform(curl) == CURLE_OK) {
        curl_off_t length = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        code = responseCode(curl);
        tooLarge = isSuccessStatus(code) && !fits32(length);
        const int32_t size = length < 0 || tooLarge ? -1 : static_cast<int32_t>(length);
        if (isSuccessStatus(code) && !tooLarge) {
            job.remoteSize = size;
        }
        cocos2d::CCLog("get header...:%s,%ld, %ld", job.packageUrl.c_str(), static_cast<long>(length), code);
    }
    curl_easy_cleanup(curl);
    cocos2d::CCLog("getDownloadFileInfo %ld", code);
    if (code == 404) {
        return ProbeResult::NotFound;
    }
    if (tooLarge) {
        cocos2d::CCLog("package too large: %s", job.packageUrl.c_str());
        return ProbeResult::TooLarge;
    }
    return ProbeResult::Other;
}

// "bytes FIRST-LAST/TOTAL" or "bytes */TOTAL" (TOTAL may be "*"), as a Content-Range header gives it.
struct ContentRange {
    bool unsatisfied = false;  // the "*/TOTAL" form of a 416
    curl_off_t first = -1;
    curl_off_t total = -1;  // -1 when "*"
};

// Reads one unsigned decimal number at text; nothing when there is none or it overflows.
std::optional<curl_off_t> readNumber(const char*& text) {
    if (*text < '0' || *text > '9') {
        return std::nullopt;
    }
    curl_off_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (value > (INT64_MAX - (*text - '0')) / 10) {
            return std::nullopt;
        }
        value = value * 10 + (*text - '0');
    }
    return value;
}

std::optional<ContentRange> parseContentRange(const char* text) {
    ContentRange range;
    if (strncasecmp(text, "bytes", 5) != 0) {
        return std::nullopt;
    }
    text += 5;
    while (*text == ' ') ++text;
    if (*text == '*') {
        range.unsatisfied = true;
        ++text;
    } else {
        const auto first = readNumber(text);
        if (!first || *text++ != '-' || !readNumber(text)) {
            return std::nullopt;
        }
        range.first = *first;
    }
    if (*text++ != '/') {
        return std::nullopt;
    }
    if (*text == '*') {
        ++text;
    } else {
        const auto total = readNumber(text);
        if (!total) {
            return std::nullopt;
        }
        range.total = *total;
    }
    while (*text == ' ') ++text;
    if (*text != '\0') {
        return std::nullopt;
    }
    return range;
}

// The Content-Range of the last answer of the transfer (after redirects), if it sent one.
std::optional<ContentRange> lastContentRange(CURL* curl) {
    struct curl_header* header = nullptr;
    if (curl_easy_header(curl, "Content-Range", 0, CURLH_HEADER, -1, &header) != CURLHE_OK || !header) {
        return std::nullopt;
    }
    return parseContentRange(header->value);
}

struct BodyTransfer {
    const AsynDownloadJob* job = nullptr;
    CURL* curl = nullptr;
    FILE* file = nullptr;
    int32_t resumeOffset = 0;
    int32_t previousBytes = 0;
    // Decided at the first body byte, when every header of the final answer is in.
    enum class Body { Undecided, Accepted, Refused } body = Body::Undecided;
};

// The answer decides before the first byte lands in the file: an error page, a redirect body, a whole file
// sent in answer to a range, or a range that does not start at the end of the partial file must never be
// appended to it.
bool answerAllowsBody(const BodyTransfer& t) {
    const long code = responseCode(t.curl);
    if (!isSuccessStatus(code)) {
        return false;
    }
    if (t.resumeOffset == 0) {
        return true;
    }
    if (code != 206) {
        return false;
    }
    const std::optional<ContentRange> range = lastContentRange(t.curl);
    return range && !range->unsatisfied && range->first == t.resumeOffset &&
           (range->total < 0 || fits32(range->total));
}

size_t downLoadPackage(char* data, size_t size, size_t nmemb, void* userdata) {
    auto* t = static_cast<BodyTransfer*>(userdata);
    if (t->body == BodyTransfer::Body::Undecided) {
        t->body = answerAllowsBody(*t) ? BodyTransfer::Body::Accepted : BodyTransfer::Body::Refused;
    }
    if (t->job->cancelled() || t->body != BodyTransfer::Body::Accepted) {
        return 0;
    }
    return fwrite(data, size, nmemb, t->file) * size;
}

int downLoadProgressFunc(void* userdata, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* t = static_cast<BodyTransfer*>(userdata);
    // Checked here too so that a stop also ends a transfer whose server has stalled.
    if (t->job->cancelled()) {
        return 1;
    }
    const int32_t now = monotonicMilliseconds();
    const int32_t last = lastTime.load();
    const auto diff = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(last));
    if (diff <= 0) {
        if (last == 0) {
            lastTime.store(now);
        }
        return 0;
    }
    lastTime.store(now);

    const auto now32 = static_cast<int32_t>(dlnow);
    const int32_t done = t->resumeOffset + now32;
    const int32_t total = t->resumeOffset + static_cast<int32_t>(dltotal);
    if (total < 1 || total == t->resumeOffset || t->body != BodyTransfer::Body::Accepted) {
        return 0;
    }
    const auto percentage = static_cast<int32_t>(static_cast<double>(done) / total * 100.0);
    if (percentage < 0 || percentage > 100) {
        return 0;
    }
    auto message = std::make_unique<_AsynDownloadMessage>();
    message->type = kAsynDownloadProgress;
    message->percentage = percentage;
    message->speed = (now32 - t->previousBytes) / diff;
    message->done = done;
    message->total = total;
    t->job->shared->mailbox->post(std::move(message));
    t->previousBytes = now32;
    return 0;
}

void truncateFile(const std::string& path) {
    if (::truncate(path.c_str(), 0) != 0) {
        cocos2d::CCLog("cannot reset %s", path.c_str());
    }
}

void postAlreadyDownloaded(const AsynDownloadJob& job, int32_t onDisk, int32_t remoteSize) {
    auto message = std::make_unique<_AsynDownloadMessage>();
    message->type = kAsynDownloadAlreadyDownloaded;
    message->done = onDisk;
    message->total = remoteSize;
    job.shared->mailbox->post(std::move(message));
}

// A 416 proves the local file complete only when it names the local size as the whole, and the probe
// learned no other size.
bool refusalProvesComplete(CURL* curl, int32_t onDisk, int32_t remoteSize) {
    const std::optional<ContentRange> range = lastContentRange(curl);
    return range && range->unsatisfied && range->total == onDisk && (remoteSize <= 0 || remoteSize == onDisk);
}

// Resumed GET appending to the local file. Returns whether the local file now holds the whole package.
bool asynDownLoad(const AsynDownloadJob& job) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        return false;
    }
    const std::string path = job.localFile();
    FILE* file = fopen(path.c_str(), "ab+");
    if (!file) {
        job.post(kAsynDownloadErrorCreateFile);
        curl_easy_cleanup(curl);
        return false;
    }
    if (fseeko(file, 0, SEEK_END) != 0) {
        job.post(kAsynDownloadErrorUnknown);
        fclose(file);
        curl_easy_cleanup(curl);
        return false;
    }
    const off_t position = ftello(file);
    if (position > INT32_MAX) {
        cocos2d::CCLog("local file too large: %s", path.c_str());
        fclose(file);
        curl_easy_cleanup(curl);
        return false;
    }
    BodyTransfer t;
    t.job = &job;
    t.curl = curl;
    t.file = file;
    t.resumeOffset = position < 0 ? 0 : static_cast<int32_t>(position);

    // The short cut needs a known size; a local file longer than the package is not the package, so it is
    // reset and the next start downloads it afresh.
    const int32_t remoteSize = job.remoteSize;
    if (remoteSize > 0 && t.resumeOffset >= remoteSize) {
        fclose(file);
        curl_easy_cleanup(curl);
        if (t.resumeOffset > remoteSize) {
            cocos2d::CCLog("local file longer than package %ld : %ld", static_cast<long>(t.resumeOffset),
                           static_cast<long>(remoteSize));
            truncateFile(path);
            return false;
        }
        postAlreadyDownloaded(job, t.resumeOffset, remoteSize);
        cocos2d::CCLog("file aleady downloaded success %ld : %ld", static_cast<long>(t.resumeOffset),
                       static_cast<long>(remoteSize));
        return true;
    }

    cocos2d::CCLog("downloaded size %ld : %ld", static_cast<long>(t.resumeOffset),
                   static_cast<long>(remoteSize));
    t.previousBytes = 0;
    if (job.cancelled()) {
        fclose(file);
        curl_easy_cleanup(curl);
        return false;
    }

    curl_easy_setopt(curl, CURLOPT_URL, job.packageUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(t.resumeOffset));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, downLoadPackage);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, downLoadProgressFunc);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    // Larger receive blocks: fewer callbacks and writes per megabyte.
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 128L * 1024);
    // A dead or stalled server must end the run rather than leave the object running for ever.
    qz::http::setLowSpeedLimit(curl, job.settings.lowSpeedLimitBytes, job.settings.lowSpeedTimeSeconds);
    setCommonOptions(curl, job.settings);

    cocos2d::CCLog("downloaded size after %ld : %ld", static_cast<long>(t.resumeOffset),
                   static_cast<long>(remoteSize));
    const CURLcode result = curl_easy_perform(curl);
    const long code = responseCode(curl);
    const bool flushed = fflush(file) == 0;
    const off_t finalSize = ftello(file);
    const bool closed = fclose(file) == 0;

    // Asked for the bytes after the end of a file the probe could not size: the refusal says whether the file
    // is the whole package.
    if (code == 416 && t.resumeOffset > 0 && !job.cancelled() &&
        refusalProvesComplete(curl, t.resumeOffset, remoteSize)) {
        curl_easy_cleanup(curl);
        postAlreadyDownloaded(job, t.resumeOffset, t.resumeOffset);
        cocos2d::CCLog("file aleady downloaded success %ld : %ld", static_cast<long>(t.resumeOffset),
                       static_cast<long>(t.resumeOffset));
        return true;
    }
    // A resume counts only when answered with the range from the end of the file; a 200 with an empty body
    // appended nothing.
    const bool rangeOk = t.resumeOffset == 0 || (code == 206 && answerAllowsBody(t));
    curl_easy_cleanup(curl);
    const bool statusOk = isSuccessStatus(code) && rangeOk;
    bool ok = result == CURLE_OK && statusOk && flushed && closed;
    if (result != CURLE_OK) {
        cocos2d::CCLog("download failed: %s (HTTP %ld)", curl_easy_strerror(result), code);
    } else if (!statusOk) {
        cocos2d::CCLog("download failed: HTTP %ld", code);
    }
    // A server that ignores the range (200), no longer has it (416) or answers it with another range would
    // fail every later resume as well.
    if (!ok && t.resumeOffset > 0 && (code == 200 || code == 416 || (code == 206 && !rangeOk))) {
        truncateFile(path);
        return false;
    }
    if (ok && remoteSize > 0 && finalSize != remoteSize) {
        cocos2d::CCLog("downloaded size %ld does not match %ld", static_cast<long>(finalSize),
                       static_cast<long>(remoteSize));
        if (finalSize > remoteSize) {
            truncateFile(path);
        }
        ok = false;
    }
    return ok;
}

// 1 on success, -1 when the file is no zip archive, -2 for any other failure (unsafe or corrupt entries
// included: nothing is ever written outside the storage folder).
int uncompress(const AsynDownloadJob& job) {
    qz::ZipUnpacker::Options options;
    // The package's own place is the download's working file: an entry there would be deleted with the
    // archive, and a later start would resume into it.
    options.refuseArchiveItself = true;
    const qz::ZipUnpacker::Outcome outcome =
        qz::ZipUnpacker::unpack(job.localFile(), job.storagePath, options);
    if (outcome.ok()) {
        return 1;
    }
    cocos2d::CCLog("uncompress %s failed: %s", job.localFile().c_str(), outcome.error.c_str());
    return outcome.result == qz::ZipUnpacker::Result::NotAnArchive ? -1 : -2;
}

void removeZipFile(const AsynDownloadJob& job) {
    if (::unlink(job.localFile().c_str()) != 0) {
        cocos2d::CCLog("cannot remove %s", job.localFile().c_str());
    }
}

}  // namespace

void AsynDownloadJob::post(int32_t type) const {
    auto message = std::make_unique<_AsynDownloadMessage>();
    message->type = type;
    shared->mailbox->post(std::move(message));
}

void downLoadAndUncompressPackage(std::shared_ptr<AsynDownloadJob> job) {
    auto closing = std::make_unique<_AsynDownloadMessage>();
    const ProbeResult probe = getDownloadFileInfo(*job);
    if (probe == ProbeResult::NotFound) {
        closing->type = kAsynDownloadErrorFileNotFound;
    } else if (probe == ProbeResult::TooLarge || !asynDownLoad(*job)) {
        closing->type = kAsynDownloadErrorNetwork;
    } else if (!job->unpack) {
        closing->type = kAsynDownloadSuccess;
    } else {
        job->post(kAsynDownloadUncompress);
        const int result = uncompress(*job);
        // The archive goes also after a failed unpack, so the next start fetches it afresh.
        removeZipFile(*job);
        if (result == 1) {
            closing->type = kAsynDownloadSuccess;
            closing->searchPath = job->storagePath;
        } else {
            closing->type = result == -1 ? kAsynDownloadZipNotFound : kAsynDownloadErrorUncompress;
        }
    }
    job->shared->mailbox->postClosing(std::move(closing), job->shared->running);
}

}  // namespace cocos2d::extension
