/*
 * Exercises the node tree together with the scheduler and action manager behind it. Schedules and
 * actions may be set on a node at any time but advance only while it is in the running scene,
 * where frames tick the schedules and hand actions a progress from 0 to 1. SceneTest does this
 * through the shared director on a virtual clock, while the action manager test steps its own
 * manager by hand. Reference counts show who still holds a node or action.
 */
#include <gtest/gtest.h>

#include "EngineFixtures.h"
#include "runtime/engine/CCActionInterval.h"
#include "runtime/engine/CCActionManager.h"
#include "runtime/engine/CCAutoreleasePool.h"
#include "runtime/engine/CCDirector.h"
#include "runtime/engine/CCNode.h"
#include "runtime/engine/CCScene.h"
#include "runtime/engine/CCScheduler.h"
#include "runtime/foundation/Clock.h"
#include "runtime/foundation/NSRunLoop.h"

USING_NS_CC;

namespace {

// Records the progress it is given; optionally stops another action at some step.
class Probe : public CCActionInterval {
  public:
    std::vector<float> progress;
    std::function<void(Probe*)> onStep;
    void update(float t) override {
        progress.push_back(t);
        if (onStep) onStep(this);
    }
};

class NodeTick : public CCNode {
  public:
    int updates = 0, ticks = 0;
    void update(float) override { ++updates; }
    void tick(float) { ++ticks; }
};

TEST(NodeTest, ChildrenKeepZOrderAndAreFoundByTag) {
    CCNode* parent = CCNode::create();
    CCNode* a = CCNode::create();
    CCNode* b = CCNode::create();
    CCNode* c = CCNode::create();
    parent->addChild(a, 2, 10);
    parent->addChild(b, 1, 11);
    parent->addChild(c, 2, 12);
    parent->addChild(a, 0, 99);  // already has a parent: ignored
    // Sorted by z, with equal z in the order of adding: b (1), a (2), c (2).
    EXPECT_EQ(parent->getChildren(), (std::vector<CCNode*>{b, a, c}));
    EXPECT_EQ(parent->getChildByTag(12), c);
    EXPECT_EQ(a->getTag(), 10);
    b->setZOrder(5);
    EXPECT_EQ(parent->getChildren(), (std::vector<CCNode*>{a, c, b}));
    // create() returns a pooled object, so without this the pop() below would destroy the parent.
    parent->retain();
    CCPoolManager::sharedPoolManager()->pop();  // children survive: the parent retains them
    parent->removeChildByTag(10);
    EXPECT_EQ(parent->getChildrenCount(), 2u);
    EXPECT_EQ(parent->getChildByTag(10), nullptr);
    c->retain();
    c->removeFromParent();
    EXPECT_EQ(c->getParent(), nullptr);
    EXPECT_EQ(c->retainCount(), 1u);  // the parent's reference went with it
    c->release();
    parent->release();
}

class SceneTest : public ::testing::Test {
  protected:
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    CCDirector* director = CCDirector::sharedDirector();
    void SetUp() override {
        loop.reset();
        Clock::useVirtual();
        // A coarse frame keeps the counts small: advance(1.0) is about ten frames.
        director->setAnimationInterval(0.1);
        director->startAnimation();
    }
    void TearDown() override {
        director->stopAnimation();
        director->setAnimationInterval(1.0 / 60);
        loop.reset();
        Clock::useReal();
    }
};

TEST_F(SceneTest, NodesScheduleAndActOnlyWhileInTheRunningScene) {
    // The test owns this reference, so the counters can still be read after the node leaves the
    // scene.
    auto* node = new NodeTick();
    node->scheduleUpdate();
    node->schedule(schedule_selector(NodeTick::tick), 0.2f);
    auto* probe = new Probe();
    probe->initWithDuration(0.4f);
    node->runAction(probe);
    loop.advance(0.5);
    EXPECT_EQ(node->updates, 0);  // not in a scene: paused
    EXPECT_TRUE(probe->progress.empty());

    CCScene* scene = CCScene::create();  // the director keeps it
    scene->addChild(node);
    // The director is shared and may already be running a scene, which then has to be replaced
    // instead.
    if (!director->getRunningScene())
        director->runWithScene(scene);
    else
        director->replaceScene(scene);
    loop.advance(1.0);
    EXPECT_TRUE(node->isRunning());
    // Lower bounds only: ten frames and five ticks would fit in 1 s, less what the scene change
    // and rounding cost.
    EXPECT_GE(node->updates, 8);
    EXPECT_GE(node->ticks, 3);
    // Progress starts at 0, grows, ends at exactly 1, then the action is gone.
    ASSERT_GE(probe->progress.size(), 3u);
    EXPECT_EQ(probe->progress.front(), 0.0f);
    // Compared exactly: float steps of 0.1 s need not add up to 0.4, so the end must be set to 1,
    // not approached.
    EXPECT_EQ(probe->progress.back(), 1.0f);
    EXPECT_TRUE(probe->isDone());
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    // The action manager has let go; only the test's reference is left.
    EXPECT_EQ(probe->retainCount(), 1u);

    node->removeFromParent();  // cleanup: schedules and actions end
    int updates = node->updates;
    loop.advance(0.5);
    EXPECT_EQ(node->updates, updates);
    EXPECT_FALSE(director->getScheduler()->isScheduledUpdate(node));
    probe->release();
    node->release();
}

TEST(ActionManagerTest, ActionsMayStopOthersAndThemselvesWhileStepping) {
    auto* manager = new CCActionManager();
    auto* node = new CCNode();
    auto* first = new Probe();
    auto* second = new Probe();
    auto* self = new Probe();
    for (Probe* p : {first, second, self}) p->initWithDuration(1.0f);
    second->setTag(2);
    // Actions step in the order they were added, so second is removed before its first turn, and
    // self is removed during its own step.
    first->onStep = [&](Probe*) { manager->removeActionByTag(2, node); };
    self->onStep = [&](Probe* p) { manager->removeAction(p); };
    manager->addAction(first, node, false);
    manager->addAction(second, node, false);
    manager->addAction(self, node, false);
    // One reference from new and one for each of the three actions added.
    EXPECT_EQ(node->retainCount(), 4u);

    manager->update(0.1f);
    manager->update(0.1f);
    EXPECT_EQ(first->progress.size(), 2u);
    EXPECT_TRUE(second->progress.empty());
    EXPECT_EQ(self->progress.size(), 1u);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 1u);
    // The first step only starts the action at 0, so two updates of 0.1 s give 0.1 s elapsed, not
    // 0.2.
    EXPECT_NEAR(first->getElapsed(), 0.1f, 1e-6);

    manager->removeAllActions();
    // With no actions left, the node is back to the test's own reference.
    EXPECT_EQ(node->retainCount(), 1u);
    for (CCObject* o :
         {static_cast<CCObject*>(first), static_cast<CCObject*>(second), static_cast<CCObject*>(self),
          static_cast<CCObject*>(node), static_cast<CCObject*>(manager)})
        o->release();
}

}  // namespace
