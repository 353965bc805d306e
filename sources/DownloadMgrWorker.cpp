#include "sources/DownloadMgrWorker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "runtime/engine/CCLog.h"
#include "runtime/foundation/HttpTransfer.h"
#include "sources/ZipUnpacker.h"

namespace {

std::atomic<int> g_runningWorkers{0};

using qz::http::isSuccessStatus;
using qz::http::responseCode;

bool hasParentComponent(const std::string& path) {
    std::size_t begin = 0;
    while (begin <= path.size()) {
        std::size_t end = path.find('/', begin);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (path.compare(begin, end - begin, "..") == 0 && end - begin == 2) {
            return true;
        }
        begin = end + 1;
    }
    return false;
}

struct FileTransfer {
    DownloadMgr::State* state = nullptr;
    FILE* file = nullptr;
};

void post(DownloadMgr::State& state, int32_t type, int32_t percentage = 0) {
    auto message = std::make_unique<DownloadHelper::_Message>();
    message->type = type;
    message->percentage = percentage;
    state.queue->post(std::move(message));
}

// The status decides before the first byte lands in the file: an error page is never saved.
size_t downLoadPackage(char* data, size_t size, size_t nmemb, void* userdata) {
    auto* t = static_cast<FileTransfer*>(userdata);
    if (t->state->abandoned.load() || !isSuccessStatus(responseCode(t->state->curl))) {
        return 0;
    }
    return fwrite(data, 1, size * nmemb, t->file);
}

int assetsManagerProgressFunc(void* userdata, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* t = static_cast<FileTransfer*>(userdata);
    if (t->state->abandoned.load()) {
        return 1;
    }
    // An error page's bytes are no progress of the file; 0 means no answer yet.
    const long code = responseCode(t->state->curl);
    if (code != 0 && !isSuccessStatus(code)) {
        return 0;
    }
    int32_t last = DownloadMgr::lastnum.load();
    download_mgr::ProgressStep step;
    do {
        step = download_mgr::progressStep(static_cast<double>(dlnow), static_cast<double>(dltotal), last);
        if (!step.post) {
            return 0;
        }
    } while (!DownloadMgr::lastnum.compare_exchange_weak(last, step.last));
    post(*t->state, DownloadHelper::kProgress, step.percentage);
    return 0;
}

// Fetches one entry into root + relative path. Posts a failure for a failed transfer, nothing when the file
// cannot be opened; "succeed" is the caller's, after everything that can still fail.
bool downloadFile(DownloadMgr::State& state, const DownloadMgr::TransferSettings& settings,
                  const DownloadMgrEntry& entry, std::string& path) {
    const std::optional<std::string> relative =
        download_mgr::findAndMKDir(state.root, entry.subDir, entry.fileName);
    if (!relative) {
        cocos2d::CCLog("DownloadMgr: refusing name \"%s\" + \"%s\"", entry.subDir.c_str(),
                       entry.fileName.c_str());
        return false;
    }
    path = state.root + *relative;
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) {
        cocos2d::CCLog("DownloadMgr: cannot create %s", path.c_str());
        return false;
    }

    FileTransfer t;
    t.state = &state;
    t.file = file;
    CURL* curl = state.curl;
    curl_easy_setopt(curl, CURLOPT_URL, entry.url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, downLoadPackage);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, assetsManagerProgressFunc);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    qz::http::setSafeOptions(curl, settings.connectTimeoutSeconds);
    // A dead or stalled server must fail the entry rather than hold the batch for ever.
    qz::http::setLowSpeedLimit(curl, settings.lowSpeedLimitBytes, settings.lowSpeedTimeSeconds);

    const CURLcode result = curl_easy_perform(curl);
    const long code = responseCode(curl);
    if (result != CURLE_OK || !isSuccessStatus(code)) {
        post(state, DownloadHelper::kFailed);
        fclose(file);
        if (code != 0 && !isSuccessStatus(code)) {
            // Nothing of an error answer stays under the file's name.
            ::unlink(path.c_str());
            cocos2d::CCLog("DownloadMgr: %s answered HTTP %ld", entry.url.c_str(), code);
        } else {
            cocos2d::CCLog("DownloadMgr: %s failed: %s", entry.url.c_str(), curl_easy_strerror(result));
        }
        return false;
    }
    if (fclose(file) != 0) {
        post(state, DownloadHelper::kFailed);
        cocos2d::CCLog("DownloadMgr: cannot write %s", path.c_str());
        return false;
    }
    return true;
}

// Unpacks into the root folder; a file entry needs a directory entry of its own for its folder, and a
// directory entry whose folder cannot be made is passed over. The archive is deleted only after a successful
// unpack.
bool uncompress(const std::string& root, const std::string& path) {
    struct stat archive {};
    const bool archiveKnown = ::lstat(path.c_str(), &archive) == 0;
    qz::ZipUnpacker::Options options;
    options.createParentFolders = false;
    // As the batch has always done: a folder that cannot be made shows when a file under it is opened.
    options.ignoreFolderEntryErrors = true;
    const qz::ZipUnpacker::Outcome outcome = qz::ZipUnpacker::unpack(path, root, options);
    if (!outcome.ok()) {
        cocos2d::CCLog("DownloadMgr: cannot unpack %s: %s", path.c_str(), outcome.error.c_str());
        return false;
    }
    // An entry of the same name replaces the archive; that file is the unpacked data, not the archive.
    struct stat now {};
    if (archiveKnown && ::lstat(path.c_str(), &now) == 0 &&
        (now.st_ino != archive.st_ino || now.st_dev != archive.st_dev)) {
        return true;
    }
    if (::unlink(path.c_str()) != 0) {
        cocos2d::CCLog("DownloadMgr: cannot remove %s", path.c_str());
    }
    return true;
}

}  // namespace

DownloadMgr::State::State(std::string rootFolder) : root(std::move(rootFolder)), curl(curl_easy_init()) {}

DownloadMgr::State::~State() {
    if (curl) {
        curl_easy_cleanup(curl);
    }
}

int DownloadMgr::runningWorkers() {
    return g_runningWorkers.load();
}

namespace download_mgr {

void countWorker(int delta) {
    g_runningWorkers.fetch_add(delta);
}

std::optional<std::string> findAndMKDir(const std::string& root, const std::string& subDir,
                                        const std::string& fileName) {
    const std::string relative = subDir + fileName;
    if ((!relative.empty() && relative.front() == '/') || hasParentComponent(relative)) {
        return std::nullopt;
    }
    if (!subDir.empty() && subDir.back() == '/') {
        for (std::size_t slash = subDir.find('/'); slash != std::string::npos;
             slash = subDir.find('/', slash + 1)) {
            // Failures show when the file is opened.
            createDirectory(root + subDir.substr(0, slash + 1));
        }
    }
    return relative;
}

bool createDirectory(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

int32_t percentageValue(double dlnow, double dltotal) {
    const double value = dlnow / dltotal * 100.0;
    if (value != value) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return INT32_MAX;
    }
    if (value <= -2147483648.0) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

ProgressStep progressStep(double dlnow, double dltotal, int32_t last) {
    ProgressStep step;
    const int32_t value = percentageValue(dlnow, dltotal);
    step.last = last;
    if (value == last) {
        return step;
    }
    step.post = true;
    step.last = value;
    step.percentage = dltotal > 0 ? value : 0;
    return step;
}

void runBatch(std::shared_ptr<DownloadMgr::State> state, bool unpack,
              DownloadMgr::TransferSettings settings) {
    for (;;) {
        DownloadMgrEntry entry;
        {
            std::lock_guard<std::mutex> lock(state->listMutex);
            if (state->pending.empty() || state->abandoned.load()) {
                state->running = false;
                break;
            }
            entry = std::move(state->pending.front());
            state->pending.pop_front();
        }
        std::string path;
        bool ok = downloadFile(*state, settings, entry, path);
        if (ok && unpack) {
            ok = uncompress(state->root, path);
        }
        if (!ok) {
            std::lock_guard<std::mutex> lock(state->listMutex);
            state->running = false;
            break;
        }
        post(*state, DownloadHelper::kSucceed);
    }
    countWorker(-1);
}

}  // namespace download_mgr
