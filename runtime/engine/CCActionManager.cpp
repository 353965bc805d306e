/*
 * Keeps a list of running actions, each paired with its target, and steps them once per update().
 * Adding retains both and starts the action; remove() is the single way out and gives both
 * references back. Callbacks may change the list at any point, so loops that can call out work on
 * a copy, and removal during an update only marks the entry until the outermost update ends.
 */
#include "runtime/engine/CCActionManager.h"

#include <algorithm>

#include "runtime/engine/CCAction.h"
#include "runtime/engine/CCNode.h"

NS_CC_BEGIN

struct CCActionManager::Entry {
    CCAction* action;
    CCNode* target;
    bool paused;
    bool removed = false;
};

CCActionManager::~CCActionManager() {
    removeAllActions();
}

void CCActionManager::addAction(CCAction* action, CCNode* target, bool paused) {
    if (!action || !target) return;
    // Entries already marked removed do not count, so an action taken out during its own step can
    // be added again at once.
    for (const auto& e : m_entries)
        if (!e->removed && e->action == action) return;  // one action runs on one target at a time
    action->retain();
    target->retain();
    m_entries.push_back(std::make_shared<Entry>(Entry{action, target, paused}));
    action->startWithTarget(target);
}

void CCActionManager::remove(const std::shared_ptr<Entry>& entry, bool stop) {
    if (entry->removed) return;
    entry->removed = true;
    // Inside an update the entry stays in the list, marked only; update() erases it when m_depth
    // returns to 0.
    if (m_depth == 0) std::erase_if(m_entries, [](const auto& e) { return e->removed; });
    // Stopped while both are still held: stop may touch the target.
    if (stop) entry->action->stop();
    // Released after the erase: the release may end the target, whose destructor may call back in here.
    entry->action->release();
    entry->target->release();
}

void CCActionManager::removeAllActions() {
    // The copy keeps the loop valid while remove() erases from m_entries, and keeps alive the
    // shared pointer that remove() receives by reference.
    auto entries = m_entries;
    for (auto& e : entries) remove(e);
}

void CCActionManager::removeAllActionsFromTarget(CCObject* target) {
    auto entries = m_entries;
    for (auto& e : entries)
        if (e->target == target) remove(e);
}

void CCActionManager::removeAction(CCAction* action) {
    auto entries = m_entries;
    for (auto& e : entries)
        if (e->action == action) remove(e);
}

void CCActionManager::removeActionByTag(int tag, CCObject* target) {
    auto entries = m_entries;
    for (auto& e : entries)
        if (!e->removed && e->target == target && e->action->getTag() == tag) {
            remove(e);
            return;
        }
}

CCAction* CCActionManager::getActionByTag(int tag, CCObject* target) {
    for (const auto& e : m_entries)
        if (!e->removed && e->target == target && e->action->getTag() == tag) return e->action;
    return nullptr;
}

unsigned int CCActionManager::numberOfRunningActionsInTarget(CCObject* target) {
    return static_cast<unsigned int>(std::count_if(m_entries.begin(), m_entries.end(), [&](const auto& e) {
        return !e->removed && e->target == target;
    }));
}

void CCActionManager::pauseTarget(CCObject* target) {
    for (auto& e : m_entries)
        if (e->target == target) e->paused = true;
}

void CCActionManager::resumeTarget(CCObject* target) {
    for (auto& e : m_entries)
        if (e->target == target) e->paused = false;
}

void CCActionManager::update(float dt) {
    ++m_depth;
    auto entries = m_entries;  // actions started during this frame step from the next one
    for (auto& e : entries) {
        // The flags are read through the shared entry, so an action removed or paused by an
        // earlier one in this frame is not stepped.
        if (e->removed || e->paused) continue;
        // Kept alive through its own step, which may remove it.
        CCAction* action = e->action;
        action->retain();
        action->step(dt);
        // If the step removed the entry, its stop and release are already done. Otherwise the
        // action is stopped here, and remove() is told not to stop it again.
        if (!e->removed && action->isDone()) {
            action->stop();
            remove(e, false);
        }
        action->release();
    }
    if (--m_depth == 0) std::erase_if(m_entries, [](const auto& e) { return e->removed; });
}

NS_CC_END
