#pragma once

#include <memory>
#include <vector>

#include "runtime/engine/CCObject.h"

NS_CC_BEGIN

class CCAction;
class CCNode;

// Steps the running actions of every target once per frame (it is the scheduler's system-priority update
// target). Targets and actions are retained while an action runs. An action removed before it is done is
// stopped first, so that it can put its target back in order. Adding and removing actions from inside an
// action's step is safe. Main thread only.
class CCActionManager : public CCObject {
  public:
    CCActionManager() = default;
    ~CCActionManager() override;

    void addAction(CCAction* action, CCNode* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(CCObject* target);
    void removeAction(CCAction* action);
    void removeActionByTag(int tag, CCObject* target);
    CCAction* getActionByTag(int tag, CCObject* target);
    unsigned int numberOfRunningActionsInTarget(CCObject* target);
    void pauseTarget(CCObject* target);
    void resumeTarget(CCObject* target);

    void update(float dt) override;

  private:
    struct Entry;
    void remove(const std::shared_ptr<Entry>& entry, bool stop = true);

    std::vector<std::shared_ptr<Entry>> m_entries;
    int m_depth = 0;
};

NS_CC_END
