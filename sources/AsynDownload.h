#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace cocos2d::extension {

// One event of a package download, posted by the worker and delivered by the pump on the main thread.
struct _AsynDownloadMessage {
    int32_t type = 0;
    int32_t percentage = 0;
    int32_t speed = 0;  // bytes per millisecond
    int32_t done = 0;
    int32_t total = 0;
    // Set on the success of an unpack: the pump puts this folder in front of the search paths first.
    std::string searchPath;
};

// Message types; the pump turns each into the event string the script handler receives.
enum AsynDownloadMessageType : int32_t {
    kAsynDownloadSuccess = 0,
    kAsynDownloadProgress = 1,
    kAsynDownloadUncompress = 2,
    kAsynDownloadErrorCreateFile = 3,
    kAsynDownloadErrorUnknown = 4,
    kAsynDownloadErrorNetwork = 5,
    kAsynDownloadErrorUncompress = 6,
    kAsynDownloadErrorFileNotFound = 7,
    kAsynDownloadZipNotFound = 8,
    kAsynDownloadAlreadyDownloaded = 9,
};

// Process-wide state shared by every package download. A stop bumps the generation; a run cancels when the
// generation differs from the one it started with, so a later start by another object cannot undo a stop.
extern std::atomic<uint32_t> asynDown_CancelGeneration;
// Milliseconds of a monotonic clock at the last progress report of any download (32-bit wrap-around).
extern std::atomic<int32_t> lastTime;

// Downloads one file from one URL into a storage folder, resuming a partial file by appending, unpacks it
// when it is a zip archive and then puts the folder in front of the engine's search paths. Progress and the
// outcome reach the script handler as event strings, one per frame, through the pump.
class AsynDownload {
  public:
    class ThreadHelper;
    struct Shared;

    // Limits of the network transfers. Verification of TLS peers cannot be turned off; caFile only chooses
    // the certificate authorities to trust in place of the system's (empty: the system's).
    struct TransferSettings {
        long probeTimeoutSeconds = 15;
        long connectTimeoutSeconds = 10;
        long lowSpeedLimitBytes = 1;
        long lowSpeedTimeSeconds = 30;
        long maxRedirects = 8;
        std::string caFile;
    };
    static void setTransferSettings(const TransferSettings& settings);
    static TransferSettings transferSettings();

    AsynDownload(const std::string& packageUrl = "", const std::string& storagePath = "");
    virtual ~AsynDownload();
    AsynDownload(const AsynDownload&) = delete;
    AsynDownload& operator=(const AsynDownload&) = delete;

    const std::string& getPackageUrl() const { return _packageUrl; }
    void setPackageUrl(const std::string& url) { _packageUrl = url; }
    const std::string& getStoragePath() const { return _storagePath; }
    void setStoragePath(const std::string& path);

    void registerScriptHandler(int handler);
    void unregisterScriptHandler();

    virtual bool startDownLoad();
    void stopDownLoad();

    bool isRunning() const;
    ThreadHelper* pump() const { return _pump; }

    // Local file of the current (or last) run: storage path + last URL segment.
    std::string localFilePath() const { return _storagePath + _fileName; }

    // Main thread: the script engine's search path and the file utilities' search paths get the folder first.
    static void setSearchPath(const std::string& storagePath);

  private:
    void checkStoragePath();

    std::string _storagePath;
    std::string _packageUrl;
    ThreadHelper* _pump = nullptr;
    std::shared_ptr<Shared> _shared;  // shared with the worker; outlives this object while a worker runs
    bool _unpack = true;
    bool _scheduled = false;
    std::string _fileName;
};

}  // namespace cocos2d::extension
