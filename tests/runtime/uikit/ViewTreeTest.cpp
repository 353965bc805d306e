/*
 * Checks the rules of the view tree: a view has at most one parent, no view can end up inside
 * itself, and searches run depth first. The tests build small trees from named and tagged views
 * and read back parents, order and windows after each change.
 */
#include <gtest/gtest.h>

#include "runtime/uikit/UIView.h"
#include "runtime/uikit/UIWindow.h"

namespace {

std::shared_ptr<UIView> named(const std::string& name, int tag = 0) {
    auto v = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    v->setName(name);
    v->setTag(tag);
    return v;
}

TEST(ViewTree, AddingAViewElsewhereMovesItInsteadOfDuplicatingIt) {
    auto a = named("a"), b = named("b"), child = named("child");
    ASSERT_TRUE(a->addSubview(child));
    // No removal from the first parent is needed, as adding the view here takes it out of there.
    ASSERT_TRUE(b->addSubview(child));
    EXPECT_TRUE(a->subviews().empty());
    ASSERT_EQ(b->subviews().size(), 1u);
    EXPECT_EQ(child->superview(), b);

    // Adding again to the same parent brings it to the top, still once.
    auto other = named("other");
    b->addSubview(other);
    b->addSubview(child);
    ASSERT_EQ(b->subviews().size(), 2u);
    // Subviews are ordered from back to front, so the last one is on top.
    EXPECT_EQ(b->subviews().back(), child);
}

TEST(ViewTree, RefusesCyclesAndSelf) {
    auto root = named("root"), mid = named("mid"), leaf = named("leaf");
    root->addSubview(mid);
    mid->addSubview(leaf);
    // The root already contains the leaf through mid, so accepting this would close a ring.
    EXPECT_FALSE(leaf->addSubview(root));
    EXPECT_FALSE(mid->addSubview(mid));
    EXPECT_FALSE(mid->addSubview(nullptr));
    // The refused calls must leave the existing links as they were.
    EXPECT_EQ(mid->superview(), root);
    EXPECT_TRUE(leaf->isDescendantOfView(root.get()));
}

TEST(ViewTree, FindsDepthFirstByTagAndName) {
    auto root = named("root", 1), first = named("first", 2), deep = named("button", 7),
         second = named("button", 7);
    root->addSubview(first);
    first->addSubview(deep);
    root->addSubview(second);
    // The first branch is searched to its end before the next sibling, so the deeper view wins
    // over the one directly under the root.
    EXPECT_EQ(root->viewWithTag(7), deep);
    EXPECT_EQ(root->viewWithName("button"), deep);
    // The search starts with the receiver itself, not with its children.
    EXPECT_EQ(root->viewWithTag(1), root);
    EXPECT_EQ(root->viewWithTag(99), nullptr);
    EXPECT_EQ(root->viewWithName(""), nullptr);  // unnamed views are not found by the empty name

    deep->removeFromSuperview();
    EXPECT_EQ(root->viewWithName("button"), second);
    EXPECT_EQ(deep->superview(), nullptr);
}

TEST(ViewTree, ViewsKnowTheirWindowAndBoundsStartAtZero) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 568, 320));
    auto mid = std::make_shared<UIView>(CGRectMake(20, 30, 100, 50));
    auto leaf = named("leaf");
    window->addSubview(mid);
    mid->addSubview(leaf);
    EXPECT_EQ(leaf->window(), window);
    EXPECT_EQ(mid->bounds(), CGRectMake(0, 0, 100, 50));
    mid->removeFromSuperview();
    // The leaf is still inside mid, but the path from there up to the window is cut, so it has no
    // window either.
    EXPECT_EQ(leaf->window(), nullptr);
}

}  // namespace
