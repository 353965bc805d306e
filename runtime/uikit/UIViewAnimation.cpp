#include "runtime/uikit/UIViewAnimation.h"

#include <algorithm>
#include <cmath>

#include "runtime/foundation/Clock.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/foundation/NSTimer.h"
#include "runtime/uikit/UIView.h"

void UIViewAnimationTransaction::memberRemoved() {
    interrupted = true;
    if (--live > 0 || done) return;
    done = true;
    auto completed = std::move(completion);
    if (completed) NSRunLoop::mainRunLoop().post([completed] { completed(false); });
}

void UIViewAnimationTransaction::finish(bool finished) {
    if (done) return;
    done = true;
    auto completed = std::move(completion);
    if (completed) completed(finished);
}

double UIViewAnimationTransaction::progress(double now) const {
    if (duration <= 0) return 1;
    double p = std::clamp((now - start) / duration, 0.0, 1.0);
    switch (options & (3u << 16)) {
        case UIViewAnimationOptionCurveLinear:
            return p;
        case UIViewAnimationOptionCurveEaseIn:
            return p * p;
        case UIViewAnimationOptionCurveEaseOut:
            return 1 - (1 - p) * (1 - p);
        default:
            return 0.5 - std::cos(p * M_PI) / 2;
    }
}

UIViewPropertyAnimation::~UIViewPropertyAnimation() {
    // Still running when the view lets it go (replaced, removed, the view died).
    if (transaction && !transaction->done) transaction->memberRemoved();
}

UIViewAnimationState& UIViewAnimationState::shared() {
    static UIViewAnimationState state;
    return state;
}

UIViewAnimationState::Context* UIViewAnimationState::current() {
    if (!enabled || stack.empty()) return nullptr;
    auto& top = stack.back();
    return top.transaction->duration > 0 ? &top : nullptr;
}

void UIViewAnimationState::push(double duration, double delay, unsigned options,
                                std::function<void(bool)> completion) {
    auto t = std::make_shared<UIViewAnimationTransaction>();
    t->begun = Clock::now();
    t->delay = std::max(0.0, delay);
    t->start = t->begun + t->delay;
    t->duration = std::max(0.0, duration);
    t->options = options;
    t->completion = std::move(completion);
    stack.push_back(Context{t, {}});
}

void UIViewAnimationState::pop() {
    if (stack.empty()) return;
    auto context = std::move(stack.back());
    stack.pop_back();
    auto t = context.transaction;
    // The block changed nothing that animates (or ran with no duration): done on a later pass.
    // From the block's own time, so that a clock moved by exactly delay + duration finds the end due.
    const double spent = Clock::now() - t->begun;
    const double wait = (t->live > 0 ? t->delay + t->duration : t->delay) - spent;
    // The end: what is still running reaches its model value; the transaction holds the views weakly.
    auto views = std::move(context.views);
    auto end = [t, views](NSTimer&) {
        if (t->done) return;
        const bool finished = !t->interrupted;
        t->done = true;  // the members' removal below must not report an interruption
        for (auto& weak : views) {
            auto view = weak.lock();
            if (!view) continue;
            auto& list = view->animations_;
            list.erase(
                std::remove_if(list.begin(), list.end(), [&](const auto& a) { return a->transaction == t; }),
                list.end());
        }
        t->done = false;
        t->finish(finished);
    };
    if (wait <= 0 && t->live == 0) {
        NSRunLoop::mainRunLoop().post([end] {
            auto dummy = NSTimer::timerWithTimeInterval(0, false, [](NSTimer&) {});
            end(*dummy);
        });
        return;
    }
    NSTimer::scheduledTimerWithTimeInterval(std::max(0.0, wait), false, end);
}
