/*
 * Covers who receives a posted notification and what happens when the observer list changes during
 * the post. Native observers register a selector under a name, optionally for one sender; script
 * observers register an integer handler that is called through the script engine. The center is
 * shared by the whole process while the observers belong to a test, so registrations must be
 * undone before the test ends.
 */
#include <gtest/gtest.h>

#include "EngineFixtures.h"
#include "runtime/engine/CCNotificationCenter.h"

USING_NS_CC;

namespace {

constexpr const char* kName = "TEST_EVENT";

class NotificationCenterTest : public ::testing::Test {
  protected:
    CCNotificationCenter* center = CCNotificationCenter::sharedNotificationCenter();
    // A null object accepts posts from any sender.
    void observe(Tracked& t, const char* name = kName, CCObject* object = nullptr) {
        center->addObserver(&t, callfuncO_selector(Tracked::notified), name, object);
    }
    void TearDown() override {
        for (Tracked* t : {&a, &b, &c}) center->removeAllObservers(t);
        // Counts the whole center, so a test that registers an observer outside a, b and c has to
        // remove it itself.
        EXPECT_EQ(center->observerCount(), 0u);
    }
    Tracked a, b, c;
};

TEST_F(NotificationCenterTest, ObserversMayRemoveThemselvesAndOthersDuringAPost) {
    Tracked added;
    observe(a);
    observe(b);
    observe(c);
    // a registered first, so c is still waiting for its turn when this removes it. The hook runs
    // once, as a removes itself as well.
    a.onNote = [&](Tracked* self) {
        center->removeObserver(self, kName);
        center->removeObserver(&c, kName);  // later in the list: must not be called now
        observe(added);                     // added during the post: waits for the next one
    };
    center->postNotification(kName);
    EXPECT_EQ(a.notes.size(), 1u);
    EXPECT_EQ(b.notes.size(), 1u);
    EXPECT_EQ(c.notes.size(), 0u);
    EXPECT_EQ(added.notes.size(), 0u);

    center->postNotification(kName);
    EXPECT_EQ(a.notes.size(), 1u);
    EXPECT_EQ(b.notes.size(), 2u);
    EXPECT_EQ(added.notes.size(), 1u);
    center->removeAllObservers(&added);
}

TEST_F(NotificationCenterTest, DeliversByNameAndSenderObjectOnce) {
    Tracked sender, other;
    observe(a);
    observe(a);  // the same target and name again: still one observer
    observe(b, kName, &sender);
    observe(c, "OTHER_EVENT");

    center->postNotification(kName, &other);
    center->postNotification(kName, &sender);
    center->postNotification(kName);
    // a is bound to no sender and gets all three posts, in posting order.
    ASSERT_EQ(a.notes.size(), 3u);
    EXPECT_EQ(a.notes[1], &sender);
    ASSERT_EQ(b.notes.size(), 1u);  // only what the sender posted
    EXPECT_EQ(b.notes[0], &sender);
    EXPECT_TRUE(c.notes.empty());
    // One removal confirms that the repeated observe(a) added nothing.
    EXPECT_EQ(center->removeAllObservers(&a), 1);
}

TEST_F(NotificationCenterTest, ScriptObserversGoThroughTheScriptEngine) {
    FakeScriptEngine script;
    center->registerScriptObserver(&a, 42, kName);
    center->registerScriptObserver(&a, 43, kName);  // one per target and name: the refused handler is released
    EXPECT_EQ(script.removedHandlers, std::vector<int>{43});
    EXPECT_EQ(center->getObserverHandlerByName(kName), 42);
    center->postNotification(kName);
    ASSERT_EQ(script.notifications.size(), 1u);
    EXPECT_EQ(script.notifications[0], std::make_pair(42, std::string(kName)));

    center->unregisterScriptObserver(&a, kName);
    // Both handlers have now been given back, each once: 43 when refused, 42 when unregistered.
    EXPECT_EQ(script.removedHandlers, (std::vector<int>{43, 42}));
    center->postNotification(kName);
    EXPECT_EQ(script.notifications.size(), 1u);
    // 0 means that no handler is registered under the name.
    EXPECT_EQ(center->getObserverHandlerByName(kName), 0);
}

}  // namespace
