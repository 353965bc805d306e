/*
 * Builds and takes apart the scene tree and carries the running state through it. Children sit in
 * a list sorted by z-order that owns one reference to each; adding to a running parent makes the
 * child enter, and detaching from one sends it the exit calls first. The flag m_bRunning, set in
 * onEnter and cleared in onExit, decides whether new schedules and actions start paused. Timing
 * and actions are handed to the scheduler and the action manager with the node as target, and
 * lifecycle steps are reported to a script handler when one is registered.
 */
#include "runtime/engine/CCNode.h"

#include <algorithm>

#include "runtime/engine/CCAction.h"
#include "runtime/engine/CCActionManager.h"
#include "runtime/engine/CCDirector.h"
#include "runtime/engine/CCScheduler.h"
#include "runtime/engine/CCScriptSupport.h"

NS_CC_BEGIN

CCNode::CCNode() {
    // Both objects are retained for as long as the node points to them, so the methods below use
    // the pointers without a null check.
    CCDirector* director = CCDirector::sharedDirector();
    m_pScheduler = director->getScheduler();
    m_pScheduler->retain();
    m_pActionManager = director->getActionManager();
    m_pActionManager->retain();
}

CCNode::~CCNode() {
    unregisterScriptHandler();
    // A child may outlive this node through another reference, so its parent pointer is cleared
    // before the list's reference is dropped.
    for (CCNode* child : m_children) {
        child->setParent(nullptr);
        child->release();
    }
    m_pActionManager->release();
    m_pScheduler->release();
}

CCNode* CCNode::create() {
    auto* node = new CCNode();
    node->init();
    node->autorelease();
    return node;
}

void CCNode::insertChild(CCNode* child, int zOrder) {
    child->m_nZOrder = zOrder;
    // The search finds the first child with a greater z-order, so equals keep their insertion
    // order: adding z 0 to 0, 0, 5 inserts at index 2, before the 5. The list must already be
    // sorted and must not hold the child yet.
    auto pos = std::upper_bound(m_children.begin(), m_children.end(), zOrder,
                                [](int z, const CCNode* c) { return z < c->m_nZOrder; });
    m_children.insert(pos, child);
}

void CCNode::addChild(CCNode* child) {
    // Null is passed on with zeros and refused by the three-argument version, where both shorter
    // forms end up.
    addChild(child, child ? child->m_nZOrder : 0, child ? child->m_nTag : 0);
}

void CCNode::addChild(CCNode* child, int zOrder) {
    addChild(child, zOrder, child ? child->m_nTag : 0);
}

void CCNode::addChild(CCNode* child, int zOrder, int tag) {
    // A node has one parent; adding it twice would corrupt both trees.
    if (!child || child->m_pParent || child == this) return;
    child->retain();
    insertChild(child, zOrder);
    child->m_nTag = tag;
    child->setParent(this);
    // The child enters only once it is in the list and knows its parent, so its handlers can use
    // the tree.
    if (m_bRunning) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void CCNode::detachChild(CCNode* child, bool cleanup) {
    if (m_bRunning) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Without cleanup, a child that was running keeps its schedules and actions paused, and they
    // resume if it enters a scene again.
    if (cleanup) child->cleanup();
    child->setParent(nullptr);
    std::erase(m_children, child);
    // This comes last because it may drop the final reference and delete the child.
    child->release();
}

void CCNode::removeChild(CCNode* child, bool cleanup) {
    if (!child || std::find(m_children.begin(), m_children.end(), child) == m_children.end()) return;
    detachChild(child, cleanup);
}

void CCNode::removeChildByTag(int tag, bool cleanup) {
    if (CCNode* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void CCNode::removeAllChildrenWithCleanup(bool cleanup) {
    while (!m_children.empty()) detachChild(m_children.back(), cleanup);
}

void CCNode::removeFromParentAndCleanup(bool cleanup) {
    if (m_pParent) m_pParent->removeChild(this, cleanup);
}

void CCNode::reorderChild(CCNode* child, int zOrder) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) return;
    // The list's reference moves with the child, so nothing is retained or released here.
    m_children.erase(it);
    insertChild(child, zOrder);
}

void CCNode::setZOrder(int zOrder) {
    // With a parent the change must go through its list, or the list would no longer be sorted.
    if (m_pParent)
        m_pParent->reorderChild(this, zOrder);
    else
        m_nZOrder = zOrder;
}

CCNode* CCNode::getChildByTag(int tag) const {
    // Tags need not be unique; the first match in z-order wins.
    for (CCNode* c : m_children)
        if (c->m_nTag == tag) return c;
    return nullptr;
}

// The box is in the parent's coordinates and ignores rotation. Size 40 x 20 at (100, 50) with
// scale 2 and 1 and anchor (0.5, 0.5) gives w = 80, h = 20 and origin (60, 40).
CCRect CCNode::boundingBox() const {
    float w = m_obContentSize.width * m_fScaleX, h = m_obContentSize.height * m_fScaleY;
    return CCRect(m_obPosition.x - m_obAnchorPoint.x * w, m_obPosition.y - m_obAnchorPoint.y * h, w, h);
}

void CCNode::sendScriptEvent(int action) {
    if (m_nScriptHandler == 0) return;
    if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
        engine->executeNodeEvent(this, action);
}

void CCNode::onEnter() {
    auto children = m_children;  // a child may change the tree while entering
    for (CCNode* c : children) c->onEnter();
    // Resuming wakes what was scheduled or run while the node was still outside the scene.
    resumeSchedulerAndActions();
    m_bRunning = true;
    sendScriptEvent(kCCNodeOnEnter);
}

void CCNode::onEnterTransitionDidFinish() {
    auto children = m_children;
    for (CCNode* c : children) c->onEnterTransitionDidFinish();
    sendScriptEvent(kCCNodeOnEnterTransitionDidFinish);
}

void CCNode::onExitTransitionDidStart() {
    auto children = m_children;
    for (CCNode* c : children) c->onExitTransitionDidStart();
    sendScriptEvent(kCCNodeOnExitTransitionDidStart);
}

// The order is the reverse of onEnter: the node pauses and reports first, then its children exit.
void CCNode::onExit() {
    pauseSchedulerAndActions();
    m_bRunning = false;
    sendScriptEvent(kCCNodeOnExit);
    auto children = m_children;
    for (CCNode* c : children) c->onExit();
}

void CCNode::cleanup() {
    stopAllActions();
    unscheduleAllSelectors();
    sendScriptEvent(kCCNodeOnCleanup);
    auto children = m_children;
    for (CCNode* c : children) c->cleanup();
}

void CCNode::registerScriptHandler(int handler) {
    unregisterScriptHandler();
    m_nScriptHandler = handler;
}

void CCNode::unregisterScriptHandler() {
    if (m_nScriptHandler == 0) return;
    if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
        engine->removeScriptHandler(m_nScriptHandler);
    // Zero means no handler, so a later call, such as the one in the destructor, does not remove
    // the same handler twice.
    m_nScriptHandler = 0;
}

void CCNode::setScheduler(CCScheduler* scheduler) {
    if (!scheduler || scheduler == m_pScheduler) return;
    scheduler->retain();
    // Existing schedules are dropped, not carried over to the new scheduler.
    m_pScheduler->unscheduleAllForTarget(this);
    m_pScheduler->release();
    m_pScheduler = scheduler;
}

void CCNode::scheduleUpdateWithPriority(int priority) {
    // The last argument starts the update paused when the node is not running; onEnter resumes it.
    m_pScheduler->scheduleUpdateForTarget(this, priority, !m_bRunning);
}

void CCNode::unscheduleUpdate() {
    m_pScheduler->unscheduleUpdateForTarget(this);
}

void CCNode::schedule(SEL_SCHEDULE selector, float interval) {
    schedule(selector, interval, kCCRepeatForever, 0.0f);
}

void CCNode::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
    m_pScheduler->scheduleSelector(selector, this, interval, repeat, delay, !m_bRunning);
}

void CCNode::scheduleOnce(SEL_SCHEDULE selector, float delay) {
    // A repeat count of 0 means one call after the delay, with no further ones.
    schedule(selector, 0.0f, 0, delay);
}

void CCNode::unschedule(SEL_SCHEDULE selector) {
    m_pScheduler->unscheduleSelector(selector, this);
}

void CCNode::unscheduleAllSelectors() {
    m_pScheduler->unscheduleAllForTarget(this);
}

void CCNode::pauseSchedulerAndActions() {
    m_pScheduler->pauseTarget(this);
    m_pActionManager->pauseTarget(this);
}

void CCNode::resumeSchedulerAndActions() {
    m_pScheduler->resumeTarget(this);
    m_pActionManager->resumeTarget(this);
}

void CCNode::setActionManager(CCActionManager* manager) {
    if (!manager || manager == m_pActionManager) return;
    manager->retain();
    m_pActionManager->removeAllActionsFromTarget(this);
    m_pActionManager->release();
    m_pActionManager = manager;
}

CCAction* CCNode::runAction(CCAction* action) {
    if (!action) return nullptr;
    m_pActionManager->addAction(action, this, !m_bRunning);
    return action;
}

void CCNode::stopAllActions() {
    m_pActionManager->removeAllActionsFromTarget(this);
}
void CCNode::stopAction(CCAction* action) {
    // The node is not passed along, so the action is looked up by its pointer alone, unlike the
    // tag lookups below.
    m_pActionManager->removeAction(action);
}
void CCNode::stopActionByTag(int tag) {
    m_pActionManager->removeActionByTag(tag, this);
}
CCAction* CCNode::getActionByTag(int tag) {
    return m_pActionManager->getActionByTag(tag, this);
}
unsigned int CCNode::numberOfRunningActions() {
    return m_pActionManager->numberOfRunningActionsInTarget(this);
}

NS_CC_END
