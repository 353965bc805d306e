/*
 * Keeps the audio session as plain state shared by the whole process: a setter changes it unless a
 * simulated failure text is set, and canRecord answers from the category alone, whether or not the
 * session is active.
 */
#include "runtime/device/AVAudioSession.h"

std::shared_ptr<AVAudioSession> AVAudioSession::sharedInstance() {
    static const auto session = std::make_shared<AVAudioSession>();
    return session;
}

bool AVAudioSession::setActive(bool active, std::string* error) {
    // Recorded ahead of the failure check, so refused calls are listed too.
    calls_.push_back(active);
    if (!failure_.empty()) {
        if (error) *error = failure_;
        return false;
    }
    active_ = active;
    return true;
}

bool AVAudioSession::setCategory(const std::string& category, std::string* error) {
    if (!categoryFailure_.empty()) {
        if (error) *error = categoryFailure_;
        return false;
    }
    category_ = category;
    return true;
}

bool AVAudioSession::canRecord() const {
    return category_ == AVAudioSessionCategoryRecord || category_ == AVAudioSessionCategoryPlayAndRecord;
}

void AVAudioSession::reset() {
    *this = AVAudioSession();
}
