/*
 * Test doubles that record what the engine calls on them, so a test can drive the engine and then
 * compare plain vectors. Tracked is the receiving object: its callbacks store their argument and
 * then run an optional hook, through which a test can change engine state in the middle of a
 * callback. FakeScriptEngine stands in as the script engine for as long as it lives.
 */
#pragma once

#include <string>
#include <vector>

#include "runtime/engine/CCNotificationCenter.h"
#include "runtime/engine/CCObject.h"
#include "runtime/engine/CCScriptSupport.h"

// An object that notes its death and the frames it saw.
class Tracked : public cocos2d::CCObject {
  public:
    // The counter is borrowed and must outlive the object; null means the death is not counted.
    explicit Tracked(int* deaths = nullptr) : deaths_(deaths) {}
    ~Tracked() override {
        if (deaths_) ++*deaths_;
    }
    void update(float dt) override {
        updates.push_back(dt);
        if (onUpdate) onUpdate(this, dt);
    }
    // The call is stored before the hook runs, so a hook that reads ticks.size() already counts
    // the current call.
    void tick(float dt) {
        ticks.push_back(dt);
        if (onTick) onTick(this, dt);
    }
    void notified(cocos2d::CCObject* object) {
        notes.push_back(object);
        if (onNote) onNote(this);
    }

    std::vector<float> updates, ticks;
    std::vector<cocos2d::CCObject*> notes;
    std::function<void(Tracked*, float)> onUpdate, onTick;
    std::function<void(Tracked*)> onNote;

  private:
    int* deaths_;
};

// Records what the engine asks of a script engine; installed for the scope of a test.
class FakeScriptEngine : public cocos2d::CCScriptEngineProtocol {
  public:
    FakeScriptEngine() { cocos2d::CCScriptEngineManager::sharedManager()->setScriptEngine(this); }
    ~FakeScriptEngine() override { cocos2d::CCScriptEngineManager::sharedManager()->removeScriptEngine(); }

    void removeScriptObjectByCCObject(cocos2d::CCObject* object) override {
        removedObjects.push_back(object);
    }
    void removeScriptHandler(int handler) override { removedHandlers.push_back(handler); }
    int executeSchedule(int handler, float dt, cocos2d::CCNode*) override {
        schedules.push_back({handler, dt});
        return 0;
    }
    int executeNotificationEvent(cocos2d::CCNotificationCenter*, const char* name, int handler,
                                 cocos2d::CCObject* object) override {
        notifications.push_back({handler, name});
        return 0;
    }

    std::vector<cocos2d::CCObject*> removedObjects;
    std::vector<int> removedHandlers;
    std::vector<std::pair<int, float>> schedules;
    std::vector<std::pair<int, std::string>> notifications;
};
