#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "runtime/engine/CCObject.h"

// Limits of the voice transfers. TLS peers are always verified; caFile only names the certificate
// authorities to trust (empty: the system's).
struct VoiceTransferSettings {
    long timeoutSeconds = 30;
    long connectTimeoutSeconds = 10;
    std::string caFile;
};

// One voice upload or download, shared by its worker thread and the main thread. The worker fills the
// result fields and then sets the state to 0 as its last touch of the request; the main thread reads them
// only after it sees state 0, and destroys the request afterwards.
class Request : public cocos2d::CCObject {
  public:
    static constexpr int32_t kRunning = -1;
    static constexpr int32_t kDone = 0;

    Request(std::string url, int32_t handler, VoiceTransferSettings settings);
    ~Request() override = default;

    std::thread::id worker;
    // Upload: the whole file to send. Download: the target folder.
    std::string payload;
    std::string url;
    int32_t payloadLength = 0;
    std::atomic<int32_t> state{kRunning};
    int32_t handler = -1;  // -1: nobody to tell
    std::string response;  // upload: the answer body
    int32_t status = 0;    // HTTP status; 0 when no answer arrived
    // Whether the transfer completed: an answer with status 200 that arrived whole (and, for a download,
    // was not empty and now lies under its voice name).
    bool succeeded = false;
    VoiceTransferSettings settings;

    bool isDone() const { return state.load(std::memory_order_acquire) == kDone; }
    void markDone() { state.store(kDone, std::memory_order_release); }
};

// The workers, each run on its own detached thread.
void asynchronousUpload(Request* request);
void asynchronousDownload(Request* request);

// Where a voice download lands: folder + second-to-last URL segment + "_" + last segment + ".amr".
std::string voiceDownloadPath(const std::string& folder, const std::string& url);
