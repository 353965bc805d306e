/*
 * Keeps the process's first responder in one weak pointer and passes unhandled touches up the
 * chain. For a change, the current responder has to resign before the new one is stored, and each
 * hook runs after the pointer has changed, so isFirstResponder already gives the new answer inside
 * it. A refusal to resign leaves everything as it was.
 */
#include "runtime/uikit/UIResponder.h"

namespace {
// Being weak, it reads as null once the responder is destroyed, and no resign hook runs then.
std::weak_ptr<UIResponder>& firstResponder() {
    static std::weak_ptr<UIResponder> responder;
    return responder;
}
}  // namespace

std::shared_ptr<UIResponder> UIResponder::currentFirstResponder() {
    return firstResponder().lock();
}

bool UIResponder::isFirstResponder() const {
    return firstResponder().lock().get() == this;
}

bool UIResponder::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    if (auto current = firstResponder().lock()) {
        if (!current->resignFirstResponder()) return false;
    }
    firstResponder() = responderSelf();
    didBecomeFirstResponder();
    return true;
}

bool UIResponder::resignFirstResponder() {
    // A responder that is not first has nothing to give up: success, without a hook.
    if (!isFirstResponder()) return true;
    if (!canResignFirstResponder()) return false;
    firstResponder().reset();
    didResignFirstResponder();
    return true;
}

void UIResponder::touchesBegan(const UITouchSet& touches, const UIEvent& event) {
    if (auto next = nextResponder()) next->touchesBegan(touches, event);
}
void UIResponder::touchesMoved(const UITouchSet& touches, const UIEvent& event) {
    if (auto next = nextResponder()) next->touchesMoved(touches, event);
}
void UIResponder::touchesEnded(const UITouchSet& touches, const UIEvent& event) {
    if (auto next = nextResponder()) next->touchesEnded(touches, event);
}
void UIResponder::touchesCancelled(const UITouchSet& touches, const UIEvent& event) {
    if (auto next = nextResponder()) next->touchesCancelled(touches, event);
}
