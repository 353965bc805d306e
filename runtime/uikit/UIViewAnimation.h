#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/uikit/CGAffineTransform.h"
#include "runtime/uikit/UIColor.h"
#include "runtime/uikit/UIView.h"

class UIView;

// One animateWithDuration call: its timing and completion, shared by the property animations it started.
// The completion gets true at the end when every one of them ran to the end, false when one was replaced
// or its view left the screen or died (at once when the last of them went).
struct UIViewAnimationTransaction {
    double start = 0;  // Clock seconds, after the delay
    double begun = 0;  // Clock seconds when the block ran
    double delay = 0;
    double duration = 0;
    unsigned options = 0;
    std::function<void(bool)> completion;
    int live = 0;
    bool interrupted = false;
    bool done = false;

    // A member was removed before the end.
    void memberRemoved();
    void finish(bool finished);
    double progress(double now) const;
};

// The animated value of one property of one view, from the presentation value at the change to the model
// value set in the block.
struct UIViewPropertyAnimation {
    int key = 0;
    using Value = UIViewAnimatedValue;
    Value from;
    Value to;
    std::shared_ptr<UIViewAnimationTransaction> transaction;
    ~UIViewPropertyAnimation();
};

// The animation blocks being run (innermost last) and the older begin/commit form's settings.
struct UIViewAnimationState {
    struct Context {
        std::shared_ptr<UIViewAnimationTransaction> transaction;
        std::vector<std::weak_ptr<UIView>> views;
    };
    std::vector<Context> stack;
    bool enabled = true;
    // begin/commit form
    std::vector<Context> pendingCommits;

    static UIViewAnimationState& shared();
    // The transaction a property change joins now, or null outside animation blocks.
    Context* current();
    void push(double duration, double delay, unsigned options, std::function<void(bool)> completion);
    void pop();
};
