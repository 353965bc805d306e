#pragma once

#include <map>
#include <string>
#include <vector>

namespace CocosDenshion {

// The engine's audio. Headless: nothing is played; calls are recorded so that tests and the log can see what
// would have been heard. The record keeps the latest kRecordLimit calls, so a host that plays for hours does
// not grow. Main thread only.
class SimpleAudioEngine {
  public:
    // One recorded call: op is the operation's name ("playEffect", "pauseBackgroundMusic", "end", ...).
    struct Call {
        std::string op;
        std::string path;  // as passed, for the operations that take one
        std::string fullPath;  // what an effect player handed the platform (resolved by the file utilities)
        unsigned int soundId = 0;
        bool loop = false;
        float pitch = 1.0f, pan = 0.0f, gain = 1.0f;
    };

    static SimpleAudioEngine* sharedEngine();
    // Stops and forgets everything (the record stays).
    static void end();

    void preloadBackgroundMusic(const char* path);
    void playBackgroundMusic(const char* path, bool loop = false);
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic() { return false; }
    bool isBackgroundMusicPlaying() const { return m_musicState == State::Playing; }
    float getBackgroundMusicVolume() const { return m_musicVolume; }
    void setBackgroundMusicVolume(float volume);

    float getEffectsVolume() const { return m_effectsVolume; }
    void setEffectsVolume(float volume);
    // Returns the new effect's id (never 0). Every effect plays at pitch x the effect rate scale.
    unsigned int playEffect(const char* path, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                            float gain = 1.0f);
    // Plays at pitch = scale x the effect rate scale. Defined with the engine additions.
    unsigned int playEffectWithRateScale(const char* path, bool loop, float scale);
    // The effect rate scale for later plays (1.0 when the shared engine is created). Defined with the engine
    // additions.
    void setAllEffectRateScale(float scale);
    void pauseEffect(unsigned int soundId);
    void pauseAllEffects();
    void resumeEffect(unsigned int soundId);
    void resumeAllEffects();
    void stopEffect(unsigned int soundId);
    void stopAllEffects();
    void preloadEffect(const char* path);
    void unloadEffect(const char* path);

    // What would be audible now.
    const std::string& currentBackgroundMusic() const { return m_musicPath; }
    bool isBackgroundMusicPaused() const { return m_musicState == State::Paused; }
    std::size_t playingEffectCount() const;

    static constexpr std::size_t kRecordLimit = 1024;
    // The latest calls, oldest first.
    static std::vector<Call> recordedCalls();
    static std::vector<std::string> recordedOps();
    static void clearRecordedCalls();

  private:
    enum class State { Stopped, Playing, Paused };
    SimpleAudioEngine() = default;
    void record(const std::string& op, const std::string& path = "", unsigned int soundId = 0,
                bool loop = false, float pitch = 1.0f, float pan = 0.0f, float gain = 1.0f);

    std::string m_musicPath;
    State m_musicState = State::Stopped;
    float m_musicVolume = 1.0f, m_effectsVolume = 1.0f;
    std::map<unsigned int, State> m_effects;
    unsigned int m_nextSoundId = 1;
    float m_fEffectRateScale = 1.0f;
};

}  // namespace CocosDenshion

namespace cocos2d {
using CocosDenshion::SimpleAudioEngine;
}
