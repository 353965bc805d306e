#pragma once

#include <string>

#include "runtime/engine/CCObject.h"
#include "sources/VoiceRequest.h"

class Voice;

// The scripts' voice service: recording and conversions through its Voice, one upload for speech
// recognition and one voice download at a time, each run by a worker thread whose request the main thread
// polls every frame while it is pending. Results reach the script handler as one table:
//   upload:   {name = "success" | "fail", respData = answer text | "转换文字失败", url}
//   download: {name = "success" | "fail", url}
// Process-wide, never destroyed. Main thread only.
class VoiceMgr : public cocos2d::CCObject {
  public:
    static VoiceMgr* getInstance();
    ~VoiceMgr() override;

    // A fresh voice object from now on (the old one and its recorder are released).
    void initInstance();
    // Releases the voice object: until initInstance, recording, conversions and deletion do nothing.
    void finiInstance();

    void prepar(const std::string& folder);
    bool beginRecord();
    bool stopRecord();
    bool wav2amr(const std::string& src, const std::string& dst);
    bool amr2wav(const std::string& src, const std::string& dst);
    // Sends the file at `path` (a full path) to `url`. Ignored while an upload runs. A file that cannot be
    // read, or a worker that cannot start, is reported to the handler as a failure on a later frame.
    void recognitionVoice(const std::string& url, const std::string& path, int handler);
    // Fetches `url` into `folder` (see voiceDownloadPath). Ignored while a download runs.
    void downVoice(const std::string& url, const std::string& folder, int handler);
    const std::string& getVoiceDownPath() const { return m_voicePath; }
    std::string getVoiceRecordPath() const { return ""; }
    bool delAllVoiceFile();
    float getRecrodDuration() const;

    // The per-frame polls.
    void recognitionUpdate(float dt);
    void downUpdate(float dt);

    bool isUploading() const { return m_upload != nullptr; }
    bool isDownloading() const { return m_download != nullptr; }

    static void setTransferSettings(const VoiceTransferSettings& settings);
    static VoiceTransferSettings transferSettings();
    // Tests: workers fail to start, as when the process is out of threads.
    static void simulateWorkerStartFailure(bool fail);

  private:
    VoiceMgr();
    void schedulePoll(cocos2d::SEL_SCHEDULE poll);
    // Whether `request` (a slot's content) has finished; its poll is then stopped.
    bool finished(Request* request, cocos2d::SEL_SCHEDULE poll);

    std::string m_voicePath;
    Voice* m_voice = nullptr;
    Request* m_upload = nullptr;
    Request* m_download = nullptr;
};
