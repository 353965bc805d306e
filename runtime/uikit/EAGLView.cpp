/*
 * Creates the engine's GL view, hands its size and formats to the shared CCEGLView and logs the
 * touches it receives. The view made last by viewWithFrame is remembered, and edit boxes and the
 * engine find it through sharedEGLView.
 */
#include "runtime/uikit/EAGLView.h"

#include "runtime/engine/CCEGLView.h"
#include "runtime/uikit/EditBoxTextField.h"
#include "runtime/uikit/UITouch.h"

namespace {
// Held weakly, so remembering the view does not keep it alive; once it is gone, lock() gives null.
std::weak_ptr<EAGLView>& lastView() {
    static std::weak_ptr<EAGLView> view;
    return view;
}
}  // namespace

std::shared_ptr<EAGLView> EAGLView::viewWithFrame(const CGRect& frame, const std::string& pixelFormat,
                                                  unsigned depthFormat, bool preserveBackbuffer,
                                                  EAGLSharegroup* sharegroup, bool multiSampling,
                                                  unsigned numberOfSamples) {
    auto view = std::make_shared<EAGLView>(frame);
    view->pixelFormat_ = pixelFormat;
    view->depthFormat_ = depthFormat;
    view->preserveBackbuffer_ = preserveBackbuffer;
    view->sharegroup_ = sharegroup;
    view->multiSampling_ = multiSampling;
    view->numberOfSamples_ = numberOfSamples;
    // Set before the engine's wrapper is initialised, so sharedEGLView already returns this view
    // during that call.
    lastView() = view;
    cocos2d::CCEGLView::sharedOpenGLView()->initWithFrame(
        cocos2d::CCSize(static_cast<float>(frame.size.width), static_cast<float>(frame.size.height)),
        pixelFormat, depthFormat, preserveBackbuffer, multiSampling, numberOfSamples);
    // The engine's edit boxes type into text fields on this view.
    EditBoxTextField::install();
    return view;
}

void EAGLView::setMultipleTouchEnabled(bool enabled) {
    UIView::setMultipleTouchEnabled(enabled);
    // An older view changes only its own setting; the engine follows the latest one.
    if (sharedEGLView().get() == this)
        cocos2d::CCEGLView::sharedOpenGLView()->setMultipleTouchEnabled(enabled);
}

std::shared_ptr<EAGLView> EAGLView::sharedEGLView() {
    return lastView().lock();
}

void EAGLView::record(const UITouchSet& touches) {
    // The view must be owned by a shared_ptr, or this throws. Records accumulate until
    // clearRecordedTouches.
    auto self = shared_from_this();
    for (const auto& t : touches)
        touches_.push_back(TouchRecord{t->phase(), t->locationInView(self), t->timestamp()});
}

std::string EAGLView::debugState() const {
    return "touches=" + std::to_string(touches_.size());
}
