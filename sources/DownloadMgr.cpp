/*
 * Queues files to download and starts the background thread that fetches them. The entry list, the
 * running flag and the transfer handle live in a State shared with that thread, and the list and
 * flag are used under its listMutex. Results travel back through the state's queue to the pump,
 * which calls the registered script handler on the main thread.
 */
#include "sources/DownloadMgr.h"

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "runtime/engine/CCDirector.h"
#include "runtime/engine/CCFileUtils.h"
#include "runtime/engine/CCLog.h"
#include "runtime/engine/CCScheduler.h"
#include "runtime/engine/CCScriptSupport.h"
#include "sources/DownloadHelper.h"
#include "sources/DownloadMgrWorker.h"

std::atomic<int32_t> DownloadMgr::lastnum{0};
DownloadMgr* DownloadMgr::shared_ = nullptr;

namespace {

// Guards the process-wide settings, which are copied in and out whole so that no caller sees a
// half-written set.
std::mutex settingsMutex;
DownloadMgr::TransferSettings currentSettings;

}  // namespace

void DownloadMgr::setTransferSettings(const TransferSettings& settings) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    currentSettings = settings;
}

DownloadMgr::TransferSettings DownloadMgr::transferSettings() {
    std::lock_guard<std::mutex> lock(settingsMutex);
    return currentSettings;
}

DownloadMgr* DownloadMgr::create() {
    return new DownloadMgr();
}

DownloadMgr* DownloadMgr::shared() {
    if (!shared_) {
        shared_ = new DownloadMgr();
    }
    return shared_;
}

DownloadMgr* DownloadMgr::sharedIfMade() {
    return shared_;
}

void DownloadMgr::delectMgr() {
    DownloadMgr* manager = shared_;
    // Cleared before the delete, so code that runs during destruction finds no shared manager
    // instead of a dying one.
    shared_ = nullptr;
    delete manager;
}

DownloadMgr::DownloadMgr() {
    cocos2d::CCLog("DownloadMgr");
    // The order matters: this sets the root folder, the state copies it, and the pump then needs
    // the state's queue.
    createDownloadedDir();
    _state = std::make_shared<State>(_root);
    _pump = new DownloadHelper(_state->queue);
    _pump->setManager(this);
}

DownloadMgr::~DownloadMgr() {
    cocos2d::CCLog("~DownloadMgr");
    // A running worker keeps the state alive, stops at its next step, and what it posts is dropped.
    _state->abandoned.store(true);
    _state->queue->close();
    unregisterScriptHandler();
    _pump->setManager(nullptr);
    cocos2d::CCDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(_pump);
    // Gives up the reference held since construction. The pump may live a little longer if its
    // update is what led here, which is why its manager pointer is cleared first.
    _pump->release();
}

void DownloadMgr::createDownloadedDir() {
    _root = cocos2d::CCFileUtils::sharedFileUtils()->getWritablePath() + "murloDL/";
    if (DIR* dir = opendir(_root.c_str())) {
        closedir(dir);
        return;
    }
    if (!download_mgr::createDirectory(_root)) {
        cocos2d::CCLog("DownloadMgr: cannot create %s", _root.c_str());
    }
}

void DownloadMgr::addDownloadFileName(const std::string& url, const std::string& subDir,
                                      const std::string& fileName) {
    std::lock_guard<std::mutex> lock(_state->listMutex);
    // A running worker picks this entry up as well, since it looks at the list again after each
    // file. Once it has found the list empty, new entries wait for the next start.
    _state->pending.push_back(DownloadMgrEntry{fileName, subDir, url});
}

void DownloadMgr::startDownload() {
    start(false);
}

void DownloadMgr::startDownloadZip() {
    start(true);
}

void DownloadMgr::start(bool unpack) {
    // Copied once per start, so later changes to the settings do not reach a batch already
    // running.
    const TransferSettings settings = transferSettings();
    std::lock_guard<std::mutex> lock(_state->listMutex);
    // The worker clears this flag under the same lock, so two workers of one manager never share
    // the transfer handle.
    if (_state->running) {
        return;
    }
    if (!_state->curl) {
        cocos2d::CCLog("DownloadMgr: no transfer handle");
        return;
    }
    _state->running = true;
    // Goes from 0 to 1 before the thread exists and back to 0 in the catch block if none could be
    // made; a started worker takes its own count back when it ends.
    download_mgr::countWorker(1);
    try {
        // The thread owns a copy of the shared pointer, so it can be detached and outlive the
        // manager. Its first step needs listMutex and therefore waits until this function returns.
        std::thread(download_mgr::runBatch, _state, unpack, settings).detach();
    } catch (const std::system_error&) {
        _state->running = false;
        download_mgr::countWorker(-1);
        cocos2d::CCLog("DownloadMgr: cannot start a worker");
    }
}

bool DownloadMgr::isRunning() const {
    std::lock_guard<std::mutex> lock(_state->listMutex);
    return _state->running;
}

std::size_t DownloadMgr::pendingEntries() const {
    std::lock_guard<std::mutex> lock(_state->listMutex);
    return _state->pending.size();
}

void DownloadMgr::registerScriptHandler(int handler) {
    // The old handler is removed first, so replacing one does not leave it registered with the
    // engine.
    unregisterScriptHandler();
    _scriptHandler = handler;
}

void DownloadMgr::unregisterScriptHandler() {
    // Through the installed engine only: a state being torn down must not be touched.
    cocos2d::CCScriptEngineProtocol* engine =
        cocos2d::CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (_scriptHandler != 0 && engine) {
        engine->removeScriptHandler(_scriptHandler);
    }
    _scriptHandler = 0;
}

void DownloadMgr::delectDownloadFile() {
    if (runningWorkers() > 0) {
        cocos2d::CCLog("DownloadMgr: not deleting %s while a download runs", _root.c_str());
        return;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root(_root);
    // The folder itself must be a real folder: through a link the contents would be someone else's.
    if (fs::symlink_status(root.parent_path(), ec).type() != fs::file_type::directory) {
        cocos2d::CCLog("DownloadMgr: %s is no folder", _root.c_str());
        return;
    }
    // Paths are gathered before anything is deleted, so the directory does not change under the
    // iterator.
    std::vector<fs::path> children;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        children.push_back(it->path());
    }
    for (const fs::path& child : children) {
        // remove_all takes a link itself, never what it points to.
        fs::remove_all(child, ec);
        // An error concerns this child only: it is logged and the loop goes on with the next.
        if (ec) {
            cocos2d::CCLog("DownloadMgr: cannot delete %s: %s", child.c_str(), ec.message().c_str());
        }
    }
}
