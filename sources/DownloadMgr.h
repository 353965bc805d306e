#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class DownloadHelper;

// Downloads batches of files into "murloDL/" under the engine's writable folder. Scripts queue entries of
// URL, sub-folder and file name; one worker at a time fetches them one after another, optionally unpacking
// each as a zip archive, and the script hears percentages while a file arrives and "succeed" after it.
// A failure ends the batch silently; the entries behind the failed one wait for the next start.
// Main thread, except what the worker touches through the shared state.
class DownloadMgr {
  public:
    struct State;  // shared with the worker: outlives the manager while a worker runs

    // Limits of every transfer. Peer verification of TLS cannot be turned off.
    struct TransferSettings {
        long connectTimeoutSeconds = 10;
        // A transfer slower than lowSpeedLimitBytes per second for lowSpeedTimeSeconds fails.
        long lowSpeedLimitBytes = 1;
        long lowSpeedTimeSeconds = 30;
    };
    static void setTransferSettings(const TransferSettings& settings);
    static TransferSettings transferSettings();

    // A new manager of its own; the caller keeps it.
    static DownloadMgr* create();
    // The shared manager, made on first call.
    static DownloadMgr* shared();
    // The shared manager when one exists; makes none.
    static DownloadMgr* sharedIfMade();
    // Destroys the shared manager (whichever object the script called it on) so that the next shared()
    // makes a new one. A running worker ends at its next step; nothing it posts is delivered.
    static void delectMgr();

    virtual ~DownloadMgr();
    DownloadMgr(const DownloadMgr&) = delete;
    DownloadMgr& operator=(const DownloadMgr&) = delete;

    void addDownloadFileName(const std::string& url, const std::string& subDir, const std::string& fileName);
    // Start a worker unless one runs: plain, or unpacking each file into the root folder.
    void startDownload();
    void startDownloadZip();

    void registerScriptHandler(int handler);
    void unregisterScriptHandler();
    int scriptHandler() const { return _scriptHandler; }

    // The root folder, ending with "/".
    const std::string& getDownloadeDir() const { return _root; }
    // Deletes everything inside the root folder (never the folder, never through a symbolic link). Does
    // nothing while a worker of any manager runs, since they all write into the same folder.
    void delectDownloadFile();

    bool isRunning() const;
    std::size_t pendingEntries() const;
    DownloadHelper* pump() const { return _pump; }

    // The last percentage that produced a progress message, shared by every manager and file.
    static std::atomic<int32_t> lastnum;
    // Workers running now, of every manager (destroyed ones included).
    static int runningWorkers();

  private:
    DownloadMgr();
    void createDownloadedDir();
    void start(bool unpack);

    std::string _root;
    DownloadHelper* _pump = nullptr;
    int _scriptHandler = 0;
    std::shared_ptr<State> _state;

    static DownloadMgr* shared_;
};
