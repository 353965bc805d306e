/*
 * Drives per-frame updates, interval timers and script entries from update(), in that order.
 * Unscheduling only marks an entry as removed and queues its target's reference; compact() and
 * flushReleases() then erase the entries and release the targets, at once outside update() or when
 * the outermost update() ends. Update and timer entries each hold one reference to their target,
 * while script entries hold none. Marking, compacting and flushing must keep that order, because a
 * release can run a destructor that calls back into the scheduler.
 */
#include "runtime/engine/CCScheduler.h"

#include <algorithm>

#include "runtime/engine/CCScriptSupport.h"

NS_CC_BEGIN

struct CCScheduler::UpdateEntry {
    CCObject* target;
    int priority;
    bool paused;
    // Once set it stays set. Running loops check it through their snapshots, and it keeps a second
    // unschedule from queuing another release.
    bool removed = false;
};

struct CCScheduler::TimerEntry {
    CCObject* target;
    SEL_SCHEDULE selector;
    float interval;
    unsigned int repeat;
    float delay;
    bool paused;
    bool removed = false;
    // Scaled time since the last call, or since scheduling while the delay still runs.
    float elapsed = 0;
    bool delayDone;
    unsigned int timesExecuted = 0;
};

struct CCScheduler::ScriptEntry {
    unsigned int id;
    unsigned int handler;
    float interval;
    bool paused;
    bool removed = false;
    float elapsed = 0;
};

CCScheduler::CCScheduler() = default;

CCScheduler::~CCScheduler() {
    unscheduleAll();
    flushReleases();
}

void CCScheduler::releaseLater(CCObject* target) {
    m_pendingReleases.push_back(target);
}

void CCScheduler::flushReleases() {
    // Inside update() the target may be the one whose callback is running: its references are given back
    // when the frame's callbacks are done. Entries are already out of the lists, so a destructor that
    // unschedules again finds nothing.
    if (m_updateDepth > 0) return;
    while (!m_pendingReleases.empty()) {
        std::vector<CCObject*> pending;
        // Swapped out first because a destructor run by release() may queue more releases, which
        // would disturb a loop over the member itself. The outer loop picks those up.
        pending.swap(m_pendingReleases);
        for (CCObject* o : pending) o->release();
    }
}

void CCScheduler::compact() {
    if (m_updateDepth > 0) return;
    std::erase_if(m_updates, [](const auto& u) { return u->removed; });
    std::erase_if(m_timers, [](const auto& t) { return t->removed; });
    std::erase_if(m_scripts, [](const auto& s) { return s->removed; });
}

void CCScheduler::scheduleSelector(SEL_SCHEDULE selector, CCObject* target, float interval,
                                   unsigned int repeat, float delay, bool paused) {
    if (!selector || !target) return;
    for (auto& t : m_timers) {
        if (!t->removed && t->target == target && t->selector == selector) {
            t->interval = interval;
            return;
        }
    }
    // One reference for each entry, matched by the one releaseLater() when the entry is removed.
    target->retain();
    auto entry = std::make_shared<TimerEntry>();
    entry->target = target;
    entry->selector = selector;
    entry->interval = std::max(0.0f, interval);
    entry->repeat = repeat;
    entry->delay = std::max(0.0f, delay);
    // Without a delay the first call waits for the interval. With delay 2 and interval 1 the calls
    // come after about 2, 3 and 4 seconds.
    entry->delayDone = entry->delay <= 0;
    // A timer added to a paused target starts paused too, so it does not run ahead of the target's
    // other entries.
    entry->paused = paused || isTargetPaused(target);
    m_timers.push_back(entry);
}

void CCScheduler::scheduleSelector(SEL_SCHEDULE selector, CCObject* target, float interval, bool paused) {
    scheduleSelector(selector, target, interval, kCCRepeatForever, 0.0f, paused);
}

void CCScheduler::unscheduleSelector(SEL_SCHEDULE selector, CCObject* target) {
    for (auto& t : m_timers) {
        if (t->removed || t->target != target || t->selector != selector) continue;
        t->removed = true;
        releaseLater(t->target);
    }
    compact();
    flushReleases();
}

void CCScheduler::scheduleUpdateForTarget(CCObject* target, int priority, bool paused) {
    if (!target || isScheduledUpdate(target)) return;
    target->retain();
    auto entry = std::make_shared<UpdateEntry>(UpdateEntry{target, priority, paused});
    // Finds the place after entries of equal priority, so they run in the order they were added: a
    // new 0 among 0, 0, 5 goes in at index 2.
    auto pos = std::upper_bound(m_updates.begin(), m_updates.end(), priority,
                                [](int p, const auto& e) { return p < e->priority; });
    m_updates.insert(pos, entry);
}

void CCScheduler::unscheduleUpdateForTarget(const CCObject* target) {
    for (auto& u : m_updates) {
        if (u->removed || u->target != target) continue;
        u->removed = true;
        releaseLater(u->target);
    }
    compact();
    flushReleases();
}

void CCScheduler::unscheduleAllForTarget(CCObject* target) {
    if (!target) return;
    // No reference is taken here: this is also called from destructors, where the count is already 0.
    for (auto& t : m_timers)
        if (!t->removed && t->target == target) {
            t->removed = true;
            releaseLater(target);
        }
    for (auto& u : m_updates)
        if (!u->removed && u->target == target) {
            u->removed = true;
            releaseLater(target);
        }
    compact();
    flushReleases();
}

void CCScheduler::unscheduleAllWithMinPriority(int minPriority) {
    // Timers have no priority, so all of them go whatever the minimum is; the same holds for the
    // script entries below. Only update entries are compared.
    for (auto& t : m_timers)
        if (!t->removed) {
            t->removed = true;
            releaseLater(t->target);
        }
    for (auto& u : m_updates)
        if (!u->removed && u->priority >= minPriority) {
            u->removed = true;
            releaseLater(u->target);
        }
    for (auto& s : m_scripts) s->removed = true;
    compact();
    flushReleases();
}

void CCScheduler::unscheduleAll() {
    // The system priority is INT_MIN, so no update entry falls below it.
    unscheduleAllWithMinPriority(kCCPrioritySystem);
}

unsigned int CCScheduler::scheduleScriptFunc(unsigned int handler, float interval, bool paused) {
    auto entry = std::make_shared<ScriptEntry>(
        ScriptEntry{m_nextScriptId++, handler, std::max(0.0f, interval), paused});
    // Skips 0 when the unsigned counter wraps, so that 0 is never a valid entry id.
    if (m_nextScriptId == 0) m_nextScriptId = 1;
    m_scripts.push_back(entry);
    return entry->id;
}

void CCScheduler::unscheduleScriptEntry(unsigned int entryId) {
    for (auto& s : m_scripts)
        if (s->id == entryId) s->removed = true;
    compact();
}

void CCScheduler::pauseTarget(CCObject* target) {
    // The elapsed time is left alone, so a resumed timer goes on from where it stopped. Script
    // entries have no target and are not affected.
    for (auto& t : m_timers)
        if (t->target == target) t->paused = true;
    for (auto& u : m_updates)
        if (u->target == target) u->paused = true;
}

void CCScheduler::resumeTarget(CCObject* target) {
    for (auto& t : m_timers)
        if (t->target == target) t->paused = false;
    for (auto& u : m_updates)
        if (u->target == target) u->paused = false;
}

bool CCScheduler::isTargetPaused(CCObject* target) const {
    // The first live entry answers for the target, timers before updates; a target with nothing
    // scheduled counts as not paused.
    for (const auto& t : m_timers)
        if (!t->removed && t->target == target) return t->paused;
    for (const auto& u : m_updates)
        if (!u->removed && u->target == target) return u->paused;
    return false;
}

std::vector<CCObject*> CCScheduler::pauseAllTargetsWithMinPriority(int minPriority) {
    std::vector<CCObject*> paused;
    auto note = [&](CCObject* target) {
        // A target with several entries is listed and retained once, to match the single release
        // in resumeTargets().
        if (std::find(paused.begin(), paused.end(), target) != paused.end()) return;
        target->retain();
        paused.push_back(target);
    };
    for (auto& t : m_timers)
        if (!t->removed) {
            t->paused = true;
            note(t->target);
        }
    for (auto& u : m_updates)
        if (!u->removed && u->priority >= minPriority) {
            u->paused = true;
            note(u->target);
        }
    return paused;
}

void CCScheduler::resumeTargets(const std::vector<CCObject*>& targets) {
    for (CCObject* t : targets) {
        // Resumes all entries of the target and then gives back the reference taken when pausing,
        // so a list may be passed in only once.
        resumeTarget(t);
        t->release();
    }
}

bool CCScheduler::isScheduledUpdate(const CCObject* target) const {
    return std::any_of(m_updates.begin(), m_updates.end(),
                       [&](const auto& u) { return !u->removed && u->target == target; });
}

bool CCScheduler::isScheduledSelector(SEL_SCHEDULE selector, const CCObject* target) const {
    return std::any_of(m_timers.begin(), m_timers.end(), [&](const auto& t) {
        return !t->removed && t->target == target && t->selector == selector;
    });
}

void CCScheduler::update(float dt) {
    // While this is above 0, removed entries stay in the lists and targets keep their references,
    // so a callback may unschedule its own target.
    ++m_updateDepth;
    if (m_fTimeScale != 1.0f) dt *= m_fTimeScale;

    // Snapshots: entries added during this frame start with the next one.
    auto updates = m_updates;
    for (auto& u : updates)
        if (!u->removed && !u->paused) u->target->update(dt);

    auto timers = m_timers;
    for (auto& t : timers) {
        if (t->removed || t->paused) continue;
        t->elapsed += dt;
        if (!t->delayDone) {
            if (t->elapsed < t->delay) continue;
            t->delayDone = true;
            float passed = t->elapsed;
            t->elapsed = 0;
            (t->target->*t->selector)(passed);
        } else {
            if (t->elapsed < t->interval) continue;
            float passed = t->elapsed;
            // Time beyond the interval is not carried over: with interval 0.5 and frames of 0.2,
            // the call comes in the third frame with about 0.6, and counting restarts from 0.
            t->elapsed = 0;
            (t->target->*t->selector)(passed);
        }
        if (t->removed) continue;
        // The first call is not a repeat: with repeat 2 the count reaches 3 on the third call,
        // which is the last.
        if (t->repeat != kCCRepeatForever && ++t->timesExecuted > t->repeat)
            unscheduleSelector(t->selector, t->target);
    }

    auto scripts = m_scripts;
    for (auto& s : scripts) {
        if (s->removed || s->paused) continue;
        s->elapsed += dt;
        if (s->elapsed < s->interval) continue;
        float passed = s->elapsed;
        // Reset even when no engine is installed, so missed ticks do not pile up.
        s->elapsed = 0;
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
            engine->executeSchedule(static_cast<int>(s->handler), passed, nullptr);
    }

    --m_updateDepth;
    // Both do nothing in a nested update(); the outermost one does the work.
    compact();
    flushReleases();
}

NS_CC_END
