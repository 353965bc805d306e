#pragma once

#include <vector>

#include "runtime/engine/CCGeometry.h"
#include "runtime/engine/CCObject.h"

NS_CC_BEGIN

class CCAction;
class CCActionManager;
class CCScheduler;

inline constexpr int kCCNodeTagInvalid = -1;

// A node of the scene tree: children (retained, kept in z-order, insertion order among equals), a tag, a
// position and a few display properties (nothing is drawn), its own scheduling and running actions. A node's
// schedules and actions run only while it is in the running scene (between onEnter and onExit).
class CCNode : public CCObject {
  public:
    CCNode();
    ~CCNode() override;
    static CCNode* create();  // autoreleased
    virtual bool init() { return true; }

    // Children.
    virtual void addChild(CCNode* child);
    virtual void addChild(CCNode* child, int zOrder);
    virtual void addChild(CCNode* child, int zOrder, int tag);
    virtual void removeChild(CCNode* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeFromParentAndCleanup(bool cleanup);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void reorderChild(CCNode* child, int zOrder);
    CCNode* getChildByTag(int tag) const;
    const std::vector<CCNode*>& getChildren() const { return m_children; }
    unsigned int getChildrenCount() const { return static_cast<unsigned int>(m_children.size()); }
    CCNode* getParent() const { return m_pParent; }
    void setParent(CCNode* parent) { m_pParent = parent; }

    int getTag() const { return m_nTag; }
    void setTag(int tag) { m_nTag = tag; }
    int getZOrder() const { return m_nZOrder; }
    virtual void setZOrder(int zOrder);

    // Display properties.
    virtual void setPosition(const CCPoint& position) { m_obPosition = position; }
    void setPosition(float x, float y) { setPosition(CCPoint(x, y)); }
    const CCPoint& getPosition() const { return m_obPosition; }
    virtual void setVisible(bool visible) { m_bVisible = visible; }
    bool isVisible() const { return m_bVisible; }
    virtual void setContentSize(const CCSize& size) { m_obContentSize = size; }
    const CCSize& getContentSize() const { return m_obContentSize; }
    virtual void setAnchorPoint(const CCPoint& point) { m_obAnchorPoint = point; }
    const CCPoint& getAnchorPoint() const { return m_obAnchorPoint; }
    virtual void setScale(float scale) { m_fScaleX = m_fScaleY = scale; }
    float getScale() const { return m_fScaleX; }
    virtual void setScaleX(float s) { m_fScaleX = s; }
    float getScaleX() const { return m_fScaleX; }
    virtual void setScaleY(float s) { m_fScaleY = s; }
    float getScaleY() const { return m_fScaleY; }
    virtual void setRotation(float degrees) { m_fRotation = degrees; }
    float getRotation() const { return m_fRotation; }
    CCRect boundingBox() const;

    // Life in the running scene (recursive over children).
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops the node's actions and schedules, recursively.
    virtual void cleanup();
    bool isRunning() const { return m_bRunning; }

    // Script node events (kCCNodeOnEnter, ...) go to this handler through the script engine.
    void registerScriptHandler(int handler);
    void unregisterScriptHandler();
    int getScriptHandler() const { return m_nScriptHandler; }

    // Scheduling through the node's scheduler (the director's unless set).
    void setScheduler(CCScheduler* scheduler);
    CCScheduler* getScheduler() const { return m_pScheduler; }
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector) { schedule(selector, 0.0f); }
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllSelectors();
    void pauseSchedulerAndActions();
    void resumeSchedulerAndActions();

    // Actions through the node's action manager (the director's unless set).
    void setActionManager(CCActionManager* manager);
    CCActionManager* getActionManager() const { return m_pActionManager; }
    CCAction* runAction(CCAction* action);
    void stopAllActions();
    void stopAction(CCAction* action);
    void stopActionByTag(int tag);
    CCAction* getActionByTag(int tag);
    unsigned int numberOfRunningActions();

    virtual void visit() {}
    virtual void draw() {}

  protected:
    void insertChild(CCNode* child, int zOrder);
    void detachChild(CCNode* child, bool cleanup);
    void sendScriptEvent(int action);

    std::vector<CCNode*> m_children;
    CCNode* m_pParent = nullptr;
    int m_nTag = kCCNodeTagInvalid;
    int m_nZOrder = 0;
    CCPoint m_obPosition;
    CCPoint m_obAnchorPoint;
    CCSize m_obContentSize;
    float m_fScaleX = 1.0f, m_fScaleY = 1.0f, m_fRotation = 0.0f;
    bool m_bVisible = true;
    bool m_bRunning = false;
    int m_nScriptHandler = 0;
    CCScheduler* m_pScheduler;
    CCActionManager* m_pActionManager;
};

NS_CC_END
