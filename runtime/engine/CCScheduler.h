#pragma once

#include <climits>
#include <memory>
#include <vector>

#include "runtime/engine/CCObject.h"

NS_CC_BEGIN

inline constexpr unsigned int kCCRepeatForever = UINT_MAX - 1;
// The action manager and other engine parts run before everything else.
inline constexpr int kCCPrioritySystem = INT_MIN;
inline constexpr int kCCPriorityNonSystemMin = kCCPrioritySystem + 1;

// Calls targets back as frames pass: per-frame update targets (CCObject::update, lowest priority first) and
// interval selectors (fired once `interval` seconds of scaled time have accumulated, with the accumulated
// time as dt). Targets are retained while anything of theirs is scheduled. Scheduling and unscheduling from
// inside a callback is safe: removed entries do not run again, new ones start with the next update.
// Main thread only.
class CCScheduler : public CCObject {
  public:
    CCScheduler();
    ~CCScheduler() override;

    float getTimeScale() const { return m_fTimeScale; }
    // Scales every dt handed out; 1 is normal speed, 0 freezes.
    void setTimeScale(float scale) { m_fTimeScale = scale; }

    // Runs one frame of dt seconds (unscaled).
    void update(float dt) override;

    // Calls selector every `interval` seconds (0: every frame), `repeat` more times after the first
    // (kCCRepeatForever: until unscheduled), the first time after `delay`. Scheduling a selector that is
    // already scheduled for the target only changes its interval.
    void scheduleSelector(SEL_SCHEDULE selector, CCObject* target, float interval, unsigned int repeat,
                          float delay, bool paused);
    void scheduleSelector(SEL_SCHEDULE selector, CCObject* target, float interval, bool paused);
    void unscheduleSelector(SEL_SCHEDULE selector, CCObject* target);

    // target->update(dt) every frame. Does nothing when the target already has an update entry.
    void scheduleUpdateForTarget(CCObject* target, int priority, bool paused);
    void unscheduleUpdateForTarget(const CCObject* target);

    void unscheduleAllForTarget(CCObject* target);
    void unscheduleAll();
    // Keeps system-priority update entries (the action manager).
    void unscheduleAllWithMinPriority(int minPriority);

    // Script entries: the script engine's executeSchedule(handler, dt) every `interval` seconds. Returns the
    // entry id (never 0). The handler stays the caller's.
    unsigned int scheduleScriptFunc(unsigned int handler, float interval, bool paused);
    void unscheduleScriptEntry(unsigned int entryId);

    void pauseTarget(CCObject* target);
    void resumeTarget(CCObject* target);
    bool isTargetPaused(CCObject* target) const;
    // Pauses every target (with priority >= minPriority for updates) and returns them retained in a list that
    // resumeTargets() gives back.
    std::vector<CCObject*> pauseAllTargetsWithMinPriority(int minPriority);
    void resumeTargets(const std::vector<CCObject*>& targets);

    bool isScheduledUpdate(const CCObject* target) const;
    bool isScheduledSelector(SEL_SCHEDULE selector, const CCObject* target) const;

  private:
    struct UpdateEntry;
    struct TimerEntry;
    struct ScriptEntry;

    void releaseLater(CCObject* target);
    void flushReleases();
    void compact();

    float m_fTimeScale = 1.0f;
    std::vector<std::shared_ptr<UpdateEntry>> m_updates;  // sorted by priority, then by insertion
    std::vector<std::shared_ptr<TimerEntry>> m_timers;
    std::vector<std::shared_ptr<ScriptEntry>> m_scripts;
    std::vector<CCObject*> m_pendingReleases;
    int m_updateDepth = 0;
    unsigned int m_nextScriptId = 1;
};

NS_CC_END
