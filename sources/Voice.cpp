#include "sources/Voice.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "runtime/device/AVAudioRecorder.h"
#include "runtime/device/AVAudioSession.h"
#include "runtime/engine/CCLog.h"
#include "sources/ios/Recorder/VoiceConverter.h"
#include "sources/ios/Recorder/VoicePendingFile.h"

using cocos2d::CCLog;

namespace {

void logSessionError(const std::string& description) {
    CCLog("audioSession: %s %d %s", "AVAudioSessionErrorDomain", 0, description.c_str());
}

bool endsWith(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// The voice service's own files: recordings, conversions, downloads and files still being written (also in
// the form earlier builds gave them).
bool isVoiceFileName(std::string name) {
    if (VoicePendingFile::isTemporaryName(name)) return true;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string amrPart = std::string(".amr") + Voice::kPartialMarker;
    const std::string wavPart = std::string(".wav") + Voice::kPartialMarker;
    return endsWith(name, ".amr") || endsWith(name, ".wav") || name.find(amrPart) != std::string::npos ||
           name.find(wavPart) != std::string::npos;
}

}  // namespace

std::shared_ptr<AVAudioRecorder>& Voice::recorder() {
    static std::shared_ptr<AVAudioRecorder> shared;
    return shared;
}

Voice::~Voice() {
    recorder().reset();
}

bool Voice::prepare(const std::string& folder) {
    folder_ = folder;
    if (folder.empty()) return false;
    const std::string path = folder + kRecordingWav;
    std::shared_ptr<AVAudioRecorder>& shared = recorder();
    if (shared && shared->url() == path) return true;
    // A recording in progress finishes where it started; the next recordVoice moves the recorder here.
    if (shared && shared->isRecording()) return true;
    // A recorder left from another folder would keep writing there while conversions look here.
    shared.reset();

    AVAudioRecorderSettings settings;
    settings.sampleRate = 8000.0;
    settings.formatID = kAudioFormatLinearPCM;
    settings.linearPCMBitDepth = 8;
    settings.numberOfChannels = 1;
    std::string error;
    shared = AVAudioRecorder::initWithURL(path, settings, &error);
    if (!shared) {
        CCLog("audioRecorder: %s", error.c_str());
        return false;
    }
    shared->setMeteringEnabled(true);

    auto session = AVAudioSession::sharedInstance();
    if (!session->setCategory(AVAudioSessionCategoryPlayAndRecord, &error)) {
        logSessionError(error);
        return false;
    }
    if (!session->setActive(true, &error)) {
        logSessionError(error);
        return false;
    }
    return true;
}

bool Voice::recordVoice() {
    const std::shared_ptr<AVAudioRecorder>& shared = recorder();
    if (!shared) return false;
    // A folder prepared during the last recording applies from this one (a session that fails there shows
    // in record()).
    if (!shared->isRecording() && !folder_.empty() && shared->url() != folder_ + kRecordingWav) {
        prepare(folder_);
    }
    if (shared && shared->prepareToRecord() && shared->record()) {
        CCLog("=========录音成功");
        return true;
    }
    CCLog("=========录音失败");
    return false;
}

bool Voice::stopRecordVoice() {
    // Without a recorder nothing was recorded: the duration is 0.
    const std::shared_ptr<AVAudioRecorder>& shared = recorder();
    duration_ = shared ? static_cast<float>(shared->currentTime()) : 0.0f;
    if (shared) shared->stop();
    CCLog("=========录音成功与否%f", duration_);
    if (!shared || duration_ < kMinimumSeconds) return false;
    // Converted in the folder the recording was made in, which a prepare during the recording left as it
    // was. The converter's wavToAmr is 0 when frames were written.
    const std::string& wav = shared->url();
    const std::string folder = wav.substr(0, wav.size() - std::strlen(kRecordingWav));
    return VoiceConverter::wavToAmr(wav, folder + kRecordingAmr) == 0;
}

bool Voice::wav2amr(const std::string& src, const std::string& dst) {
    return VoiceConverter::wavToAmr(folder_ + src, folder_ + dst) != 0;
}

bool Voice::amr2wav(const std::string& src, const std::string& dst) {
    return VoiceConverter::amrToWav(folder_ + src, folder_ + dst) != 0;
}

void Voice::delAllFile() {
    if (folder_.empty()) return;
    DIR* dir = opendir(folder_.c_str());
    if (!dir) return;
    const std::string prefix = folder_.back() == '/' ? folder_ : folder_ + "/";
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || !isVoiceFileName(name)) continue;
        const std::string path = prefix + name;
        struct stat info {};
        // lstat: a link is removed itself, never what it points to.
        if (lstat(path.c_str(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))) continue;
        if (unlink(path.c_str()) != 0)
            CCLog("delAllVoiceFile: cannot remove %s: %s", path.c_str(), std::strerror(errno));
    }
    closedir(dir);
}
