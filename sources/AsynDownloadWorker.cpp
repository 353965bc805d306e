#include "sources/AsynDownloadWorker.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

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

enum class ProbeResult { NotFound, Other };

// Asks for the headers only, to learn the remote size. Runs at the start of the worker with a total time-out,
// so it never holds up frames. Only a 2xx answer sets the remote size: an error page's length is not the
// package's.
ProbeResult getDownloadFileInfo(const AsynDownloadJob& job) {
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
    if (curl_easy_perform(curl) == CURLE_OK) {
        curl_off_t length = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        code = responseCode(curl);
        const auto size = static_cast<int32_t>(length < 0 ? -1 : length);
        if (isSuccessStatus(code)) {
            job.shared->remoteSize.store(size);
        }
        cocos2d::CCLog("get header...:%s,%ld, %ld", job.packageUrl.c_str(), static_cast<long>(size), code);
    }
    curl_easy_cleanup(curl);
    cocos2d::CCLog("getDownloadFileInfo %ld", code);
    return code == 404 ? ProbeResult::NotFound : ProbeResult::Other;
}

struct BodyTransfer {
    const AsynDownloadJob* job = nullptr;
    CURL* curl = nullptr;
    FILE* file = nullptr;
    int32_t resumeOffset = 0;
    int32_t previousBytes = 0;
};

// The status decides before the first byte lands in the file: an error page, a redirect body or a whole
// file sent in answer to a range must never be appended to the partial file.
bool statusAllowsBody(const BodyTransfer& t) {
    const long code = responseCode(t.curl);
    if (!isSuccessStatus(code)) {
        return false;
    }
    return t.resumeOffset == 0 || code == 206;
}

size_t downLoadPackage(char* data, size_t size, size_t nmemb, void* userdata) {
    auto* t = static_cast<BodyTransfer*>(userdata);
    if (t->job->cancelled() || !statusAllowsBody(*t)) {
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
    if (total < 1 || total == t->resumeOffset || !statusAllowsBody(*t)) {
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
    BodyTransfer t;
    t.job = &job;
    t.curl = curl;
    t.file = file;
    t.resumeOffset = position < 0 ? 0 : static_cast<int32_t>(position);

    // The short cut needs a known size; a local file longer than the package is not the package, so it is
    // reset and the next start downloads it afresh.
    const int32_t remoteSize = job.shared->remoteSize.load();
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
    curl_easy_cleanup(curl);
    const bool flushed = fflush(file) == 0;
    const off_t finalSize = ftello(file);
    const bool closed = fclose(file) == 0;

    // A resume counts only when answered with the range; a 200 with an empty body appended nothing.
    const bool statusOk = isSuccessStatus(code) && (t.resumeOffset == 0 || code == 206);
    bool ok = result == CURLE_OK && statusOk && flushed && closed;
    if (result != CURLE_OK) {
        cocos2d::CCLog("download failed: %s (HTTP %ld)", curl_easy_strerror(result), code);
    } else if (!statusOk) {
        cocos2d::CCLog("download failed: HTTP %ld", code);
    }
    // A server that ignores the range (200) or no longer has it (416) would fail every later resume as well.
    if (!ok && t.resumeOffset > 0 && (code == 200 || code == 416)) {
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
    const qz::ZipUnpacker::Outcome outcome = qz::ZipUnpacker::unpack(job.localFile(), job.storagePath);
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
    if (getDownloadFileInfo(*job) == ProbeResult::NotFound) {
        closing->type = kAsynDownloadErrorFileNotFound;
    } else if (!asynDownLoad(*job)) {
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
