#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "sources/DownloadHelper.h"
#include "sources/DownloadMgr.h"

// One queued file, in the order the manager keeps it.
struct DownloadMgrEntry {
    std::string fileName;
    std::string subDir;
    std::string url;
};

struct DownloadMgr::State {
    explicit State(std::string rootFolder);
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    const std::string root;
    // Made with the manager and reused for every file; only the one running worker uses it.
    CURL* const curl;
    const std::shared_ptr<DownloadHelper::Queue> queue = std::make_shared<DownloadHelper::Queue>();

    std::mutex listMutex;
    std::deque<DownloadMgrEntry> pending;  // guarded by listMutex
    bool running = false;                  // guarded by listMutex: a worker exists
    // The manager is gone: nobody can hear or restart this batch, so the worker stops at its next step.
    std::atomic<bool> abandoned{false};
};

namespace download_mgr {

// Relative path of an entry inside the root folder, creating the folders of a sub-folder that ends with
// "/". Nothing when the combined name is absolute or has a ".." component: such an entry fails like a file
// that cannot be opened, before any folder is made.
std::optional<std::string> findAndMKDir(const std::string& root, const std::string& subDir,
                                        const std::string& fileName);

// mkdir under the process umask; true when made or already there.
bool createDirectory(const std::string& path);

// dlnow / dltotal x 100 as a 32-bit integer, spelled out: NaN (nothing known yet) is 0, values beyond the
// range saturate at its ends (an unknown size with bytes arrived gives INT32_MAX), others truncate.
int32_t percentageValue(double dlnow, double dltotal);

// One progress call measured against the last reported value.
struct ProgressStep {
    bool post = false;       // a message goes out
    int32_t percentage = 0;  // what it carries: the value, or 0 while the size is unknown
    int32_t last = 0;        // the new last reported value
};
ProgressStep progressStep(double dlnow, double dltotal, int32_t last);

// The process-wide count behind DownloadMgr::runningWorkers.
void countWorker(int delta);

// Worker body: takes entries until the list is empty or one fails. Runs on its own detached thread.
void runBatch(std::shared_ptr<DownloadMgr::State> state, bool unpack, DownloadMgr::TransferSettings settings);

}  // namespace download_mgr
