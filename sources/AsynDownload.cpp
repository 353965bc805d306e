#include "sources/AsynDownload.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>

#include "runtime/engine/CCDirector.h"
#include "runtime/engine/CCFileUtils.h"
#include "runtime/engine/CCScheduler.h"
#include "runtime/engine/CCScriptSupport.h"
#include "runtime/lua/CCLuaEngine.h"
#include "sources/AsynDownloadWorker.h"
#include "sources/ThreadHelper.h"

namespace cocos2d::extension {

std::atomic<uint32_t> asynDown_CancelGeneration{0};
std::atomic<int32_t> lastTime{0};

namespace {

std::mutex settingsMutex;
AsynDownload::TransferSettings currentSettings;

}  // namespace

void AsynDownload::setTransferSettings(const TransferSettings& settings) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    currentSettings = settings;
}

AsynDownload::TransferSettings AsynDownload::transferSettings() {
    std::lock_guard<std::mutex> lock(settingsMutex);
    return currentSettings;
}

AsynDownload::AsynDownload(const std::string& packageUrl, const std::string& storagePath)
    : _storagePath(storagePath), _packageUrl(packageUrl), _shared(std::make_shared<Shared>()) {
    checkStoragePath();
    _pump = new ThreadHelper(_shared->mailbox);
}

AsynDownload::~AsynDownload() {
    // A worker may still run: it keeps the shared state alive, stops at its next callback and whatever it
    // posts from now on is dropped. Nothing waits for it here.
    _shared->abandoned.store(true);
    _shared->mailbox->close();
    unregisterScriptHandler();
    if (_scheduled) {
        CCDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(_pump);
    }
    _pump->release();
}

void AsynDownload::checkStoragePath() {
    if (!_storagePath.empty() && _storagePath.back() != '/') {
        _storagePath += '/';
    }
}

void AsynDownload::setStoragePath(const std::string& path) {
    _storagePath = path;
    checkStoragePath();
}

void AsynDownload::registerScriptHandler(int handler) {
    unregisterScriptHandler();
    _pump->setScriptHandler(handler);
}

void AsynDownload::unregisterScriptHandler() {
    const int handler = _pump->scriptHandler();
    // Through the installed engine only: while the Lua engine is being torn down it is no longer installed,
    // and its state must not be touched from a collector.
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (handler != 0 && engine) {
        engine->removeScriptHandler(handler);
    }
    _pump->setScriptHandler(0);
}

bool AsynDownload::isRunning() const {
    return _shared->running.load();
}

bool AsynDownload::startDownLoad() {
    if (isRunning()) {
        return false;
    }
    if (!_scheduled) {
        CCDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(_pump, 0, false);
        _scheduled = true;
    }
    if (_packageUrl.empty()) {
        return false;
    }
    const std::size_t slash = _packageUrl.rfind('/');
    _fileName = slash == std::string::npos ? _packageUrl : _packageUrl.substr(slash + 1);
    _unpack = _packageUrl.find(".zip") != std::string::npos;

    auto job = std::make_shared<AsynDownloadJob>();
    job->shared = _shared;
    job->packageUrl = _packageUrl;
    job->storagePath = _storagePath;
    job->fileName = _fileName;
    job->unpack = _unpack;
    job->generation = asynDown_CancelGeneration.load();
    job->settings = transferSettings();

    // Running before the thread exists, so that a worker that ends at once cannot leave it set.
    _shared->running.store(true);
    try {
        std::thread(downLoadAndUncompressPackage, std::move(job)).detach();
    } catch (const std::system_error&) {
        _shared->running.store(false);
        return false;
    }
    return true;
}

void AsynDownload::stopDownLoad() {
    asynDown_CancelGeneration.fetch_add(1);
}

void AsynDownload::setSearchPath(const std::string& storagePath) {
    CCLuaEngine::defaultEngine()->addSearchPath(storagePath.c_str());
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    std::vector<std::string> paths = files->getSearchPaths();
    // Also when already listed: the newest package must win.
    paths.insert(paths.begin(), storagePath);
    files->setSearchPaths(paths);
}

}  // namespace cocos2d::extension
