/*
 * Keeps one voice object for recording and conversion, and runs at most one voice upload and one
 * download at a time. Each transfer is a Request held in m_upload or m_download: the main thread
 * fills it, startWorker passes it to a detached thread, and a poll run on every frame waits for
 * isDone. The poll then stops itself, tells the script handler if there is one, empties the slot
 * and releases the request. A request that could not start is marked done at once, so its failure
 * reaches the script by the same path.
 */
#include "sources/VoiceMgr.h"

#include <sys/stat.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "runtime/engine/CCDirector.h"
#include "runtime/engine/CCLog.h"
#include "runtime/engine/CCScheduler.h"
#include "runtime/engine/CCScriptSupport.h"
#include "runtime/lua/LuaBinding.h"
#include "sources/Voice.h"

using namespace cocos2d;

namespace {

std::mutex g_settingsMutex;
VoiceTransferSettings g_settings;
std::atomic<bool> g_failWorkerStart{false};

constexpr const char* kRecognitionFailed = "转换文字失败";

// The whole file, or false when it cannot be opened or read (a folder, a file too large to send).
bool readWholeFile(const std::string& path, std::string* bytes) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return false;
    struct stat info {};
    // A folder can be opened by fopen, so the file type is checked too. The size is capped because
    // payloadLength is a 32-bit integer.
    bool ok = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= INT32_MAX;
    if (ok) {
        bytes->resize(static_cast<size_t>(info.st_size));
        // An empty file passes, with 0 bytes wanted and 0 read. A file that shrank since fstat
        // gives a short read and counts as a failure.
        ok = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
    }
    std::fclose(file);
    return ok;
}

// On false no thread was created and work has not run, so the caller must mark the request done
// itself.
bool startWorker(Request* request, void (*work)(Request*)) {
    if (g_failWorkerStart.load()) return false;
    try {
        std::thread worker(work, request);
        // The id is taken before detach, because afterwards get_id returns an empty id.
        request->worker = worker.get_id();
        worker.detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void releaseHandler(int handler) {
    if (handler <= 0) return;
    if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) {
        engine->removeScriptHandler(handler);
    }
}

CCScheduler* scheduler() {
    return CCDirector::sharedDirector()->getScheduler();
}

}  // namespace

VoiceMgr* VoiceMgr::getInstance() {
    static VoiceMgr* instance = new VoiceMgr();
    return instance;
}

VoiceMgr::VoiceMgr() : m_voice(new Voice()) {}

VoiceMgr::~VoiceMgr() {
    if (m_voice) m_voice->release();
}

// Also brings the service back after finiInstance. The folder of an earlier prepar is not passed
// to the new voice, so prepar has to be called again to prepare it.
void VoiceMgr::initInstance() {
    // The old voice goes first: it takes the shared recorder with it.
    if (m_voice) m_voice->release();
    m_voice = new Voice();
}

void VoiceMgr::finiInstance() {
    if (m_voice) m_voice->release();
    m_voice = nullptr;
}

void VoiceMgr::prepar(const std::string& folder) {
    m_voicePath = folder;
    if (m_voice) m_voice->prepare(folder);
}

bool VoiceMgr::beginRecord() {
    return m_voice && m_voice->recordVoice();
}

bool VoiceMgr::stopRecord() {
    return m_voice && m_voice->stopRecordVoice();
}

bool VoiceMgr::wav2amr(const std::string& src, const std::string& dst) {
    return m_voice && m_voice->wav2amr(src, dst);
}

bool VoiceMgr::amr2wav(const std::string& src, const std::string& dst) {
    return m_voice && m_voice->amr2wav(src, dst);
}

// The result is true even when there is no voice object and nothing was deleted.
bool VoiceMgr::delAllVoiceFile() {
    if (m_voice) m_voice->delAllFile();
    return true;
}

float VoiceMgr::getRecrodDuration() const {
    return m_voice ? m_voice->getDuration() : 0.0f;
}

void VoiceMgr::recognitionVoice(const std::string& url, const std::string& path, int handler) {
    if (m_upload) {
        // The call is dropped without a request, so no poll would ever release this handler. The
        // script is not called.
        releaseHandler(handler);
        return;
    }
    CCLog("url:%s", url.c_str());
    CCLog("path:%s", path.c_str());
    CCLog("handler:%d", handler);

    // The request gets its own copy of the settings, so a later setTransferSettings affects only
    // later transfers.
    auto* request = new Request(url, handler, transferSettings());
    m_upload = request;
    if (!readWholeFile(path, &request->payload)) {
        CCLog("recognitionVoice: cannot read %s", path.c_str());
        request->markDone();
    } else {
        request->payloadLength = static_cast<int32_t>(request->payload.size());
        // The payload and its length must be in place before this call, since the worker may read
        // them immediately.
        if (!startWorker(request, asynchronousUpload)) {
            CCLog("recognitionVoice: the upload worker could not start");
            request->markDone();
        }
    }
    // Scheduled after a failure too: the poll finds the request done and reports it, so the
    // handler never runs inside recognitionVoice.
    schedulePoll(schedule_selector(VoiceMgr::recognitionUpdate));
}

void VoiceMgr::downVoice(const std::string& url, const std::string& folder, int handler) {
    CCLog("VoiceMgr::downVoice========enter");
    if (m_download) {
        releaseHandler(handler);
        return;
    }
    auto* request = new Request(url, handler, transferSettings());
    request->payload = folder;
    m_download = request;
    const bool started = startWorker(request, asynchronousDownload);
    CCLog("VoiceMgr::downVoice========%d", started ? 0 : -1);
    if (!started) request->markDone();
    schedulePoll(schedule_selector(VoiceMgr::downUpdate));
}

void VoiceMgr::schedulePoll(SEL_SCHEDULE poll) {
    scheduler()->scheduleSelector(poll, this, 0, kCCRepeatForever, 0, false);
}

bool VoiceMgr::finished(Request* request, SEL_SCHEDULE poll) {
    if (!request || !request->isDone()) return false;
    // Stopped before the caller runs the script handler, so the poll cannot fire again for a
    // request that is already being reported.
    scheduler()->unscheduleSelector(poll, this);
    return true;
}

void VoiceMgr::recognitionUpdate(float) {
    Request* request = m_upload;
    if (!finished(request, schedule_selector(VoiceMgr::recognitionUpdate))) return;
    if (request->handler != -1) {
        // Logged for every answer the script gets as a failure, a cut-off one with status 200 included.
        if (!request->succeeded) CCLog("返回码不为200");
        CCLuaValueDict dict;
        if (request->succeeded) {
            dict["name"] = CCLuaValue::stringValue("success");
            // The answer reaches the script up to its first zero byte.
            dict["respData"] = CCLuaValue::stringValue(request->response.c_str());
        } else {
            dict["name"] = CCLuaValue::stringValue("fail");
            dict["respData"] = CCLuaValue::stringValue(kRecognitionFailed);
        }
        dict["url"] = CCLuaValue::stringValue(request->url);
        qz::lua::callHandler(request->handler, dict);
        releaseHandler(request->handler);
    }
    // The slot stays taken while the handler runs: an upload started from inside it is ignored.
    m_upload = nullptr;
    request->release();
}

void VoiceMgr::downUpdate(float) {
    Request* request = m_download;
    if (!finished(request, schedule_selector(VoiceMgr::downUpdate))) return;
    if (request->handler != -1) {
        // A status of 404, or 0 when no answer came, takes the first branch. A status of 200 with
        // a cut-off or empty body, or with a file that could not be put in place, takes the
        // second. The script gets "fail" for both.
        if (request->status != 200) {
            CCLog("返回码不为200");
        } else if (!request->succeeded) {
            CCLog("voice download incomplete: %s", request->url.c_str());
        }
        CCLuaValueDict dict;
        dict["name"] = CCLuaValue::stringValue(request->succeeded ? "success" : "fail");
        dict["url"] = CCLuaValue::stringValue(request->url);
        qz::lua::callHandler(request->handler, dict);
        releaseHandler(request->handler);
    }
    // As for uploads: a download started from inside the handler is ignored.
    m_download = nullptr;
    request->release();
}

void VoiceMgr::setTransferSettings(const VoiceTransferSettings& settings) {
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_settings = settings;
}

VoiceTransferSettings VoiceMgr::transferSettings() {
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    // The copy is made before the lock is released, so callers never read g_settings itself.
    return g_settings;
}

void VoiceMgr::simulateWorkerStartFailure(bool fail) {
    g_failWorkerStart.store(fail);
}
