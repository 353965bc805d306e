/*
 * Imitates an audio engine without playing sound: it tracks the state of the music and of looping
 * effects, and logs calls for later inspection. Playback calls are logged first and then change
 * the state, so a call that has no effect still shows in the log. The log is shared and guarded by
 * a mutex, which the music and effect state does not use. Volume changes are not logged.
 */
#include "runtime/engine/SimpleAudioEngine.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "runtime/engine/CCFileUtils.h"

namespace CocosDenshion {

namespace {
// Never destroyed: the engine application object ends the audio engine from its own static destructor.
std::mutex& recordMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::deque<SimpleAudioEngine::Call>& records() {
    static auto* r = new std::deque<SimpleAudioEngine::Call>;
    return *r;
}
std::string text(const char* s) {
    return s ? s : "";
}
}  // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    static SimpleAudioEngine* engine = new SimpleAudioEngine();
    return engine;
}

void SimpleAudioEngine::record(const std::string& op, const std::string& path, unsigned int soundId,
                               bool loop, float pitch, float pan, float gain) {
    std::lock_guard<std::mutex> lock(recordMutex());
    auto& all = records();
    // The oldest call makes room, so the log keeps the latest kRecordLimit calls.
    if (all.size() >= kRecordLimit) all.pop_front();
    // The full path starts empty; playEffect fills it in afterwards.
    all.push_back(Call{op, path, "", soundId, loop, pitch, pan, gain});
}

std::vector<SimpleAudioEngine::Call> SimpleAudioEngine::recordedCalls() {
    std::lock_guard<std::mutex> lock(recordMutex());
    // Returns a copy made under the lock, so the caller can walk it while new calls are logged.
    return {records().begin(), records().end()};
}

std::vector<std::string> SimpleAudioEngine::recordedOps() {
    std::lock_guard<std::mutex> lock(recordMutex());
    std::vector<std::string> ops;
    for (const auto& c : records()) ops.push_back(c.op);
    return ops;
}

void SimpleAudioEngine::clearRecordedCalls() {
    std::lock_guard<std::mutex> lock(recordMutex());
    records().clear();
}

void SimpleAudioEngine::end() {
    // Creates the engine if there was none yet. Volumes and the sound id counter are kept, so
    // numbering goes on from where it was.
    SimpleAudioEngine* e = sharedEngine();
    e->record("end");
    e->m_musicPath.clear();
    e->m_musicState = State::Stopped;
    e->m_effects.clear();
    e->m_fEffectRateScale = 1.0f;  // as a newly created engine
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* path) {
    record("preloadBackgroundMusic", text(path));
}

void SimpleAudioEngine::playBackgroundMusic(const char* path, bool loop) {
    record("playBackgroundMusic", text(path), 0, loop);
    m_musicPath = text(path);
    m_musicState = State::Playing;
}

void SimpleAudioEngine::stopBackgroundMusic(bool releaseData) {
    record("stopBackgroundMusic");
    m_musicState = State::Stopped;
    // Without releaseData the path of the stopped music is kept.
    if (releaseData) m_musicPath.clear();
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    record("pauseBackgroundMusic");
    // Only playing music can be paused, so pausing and then resuming does not restart music that
    // was stopped.
    if (m_musicState == State::Playing) m_musicState = State::Paused;
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    record("resumeBackgroundMusic");
    if (m_musicState == State::Paused) m_musicState = State::Playing;
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    record("rewindBackgroundMusic");
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    // Out of range values are pulled to the nearest end: 1.5 becomes 1, -0.2 becomes 0.
    m_musicVolume = std::clamp(volume, 0.0f, 1.0f);
}

void SimpleAudioEngine::setEffectsVolume(float volume) {
    m_effectsVolume = std::clamp(volume, 0.0f, 1.0f);
}

unsigned int SimpleAudioEngine::playEffect(const char* path, bool loop, float pitch, float pan, float gain) {
    unsigned int id = m_nextSoundId++;
    // When the unsigned counter wraps round, 0 is skipped as an id.
    if (m_nextSoundId == 0) m_nextSoundId = 1;
    std::string full = cocos2d::CCFileUtils::sharedFileUtils()->fullPathForFilename(text(path).c_str());
    // The logged pitch includes the engine-wide rate: pitch 1.0 at a scale of 1.5 is logged as
    // 1.5. The path is logged as the caller wrote it.
    record("playEffect", text(path), id, loop, pitch * m_fEffectRateScale, pan, gain);
    {
        std::lock_guard<std::mutex> lock(recordMutex());
        records().back().fullPath = full;
    }
    // A one-shot effect is heard only for its length; without audio data it is over at once.
    if (loop) m_effects[id] = State::Playing;
    return id;
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId) {
    record("pauseEffect", "", soundId);
    // Looked up with find because operator[] would add an entry for an unknown id.
    auto it = m_effects.find(soundId);
    if (it != m_effects.end() && it->second == State::Playing) it->second = State::Paused;
}

void SimpleAudioEngine::pauseAllEffects() {
    record("pauseAllEffects");
    for (auto& e : m_effects)
        if (e.second == State::Playing) e.second = State::Paused;
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId) {
    record("resumeEffect", "", soundId);
    auto it = m_effects.find(soundId);
    if (it != m_effects.end() && it->second == State::Paused) it->second = State::Playing;
}

void SimpleAudioEngine::resumeAllEffects() {
    record("resumeAllEffects");
    // Also resumes effects that were paused one by one, as the state does not tell how a pause
    // came about.
    for (auto& e : m_effects)
        if (e.second == State::Paused) e.second = State::Playing;
}

void SimpleAudioEngine::stopEffect(unsigned int soundId) {
    record("stopEffect", "", soundId);
    // Erasing an unknown id does nothing, and a stopped effect cannot be resumed because its entry
    // is gone.
    m_effects.erase(soundId);
}

void SimpleAudioEngine::stopAllEffects() {
    record("stopAllEffects");
    m_effects.clear();
}

void SimpleAudioEngine::preloadEffect(const char* path) {
    record("preloadEffect", text(path));
}
void SimpleAudioEngine::unloadEffect(const char* path) {
    record("unloadEffect", text(path));
}

std::size_t SimpleAudioEngine::playingEffectCount() const {
    // Counts looping effects that are not paused; one-shot effects never enter the map.
    return std::count_if(m_effects.begin(), m_effects.end(),
                         [](const auto& e) { return e.second == State::Playing; });
}

}  // namespace CocosDenshion
