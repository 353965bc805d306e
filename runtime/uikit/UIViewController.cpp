#include "runtime/uikit/UIViewController.h"

#include "runtime/foundation/NSRunLoop.h"
#include "runtime/uikit/UIScreen.h"
#include "runtime/uikit/UIWindow.h"

std::shared_ptr<UIView> UIViewController::view() {
    if (!view_) {
        loadView();
        if (!view_) view_ = std::make_shared<UIView>(UIScreen::mainScreen()->bounds());
        viewDidLoad();
    }
    return view_;
}

void UIViewController::setView(std::shared_ptr<UIView> view) {
    view_ = std::move(view);
}

void UIViewController::loadView() {
    view_ = std::make_shared<UIView>(UIScreen::mainScreen()->bounds());
}

void UIViewController::beginAppearanceTransition(bool appearing, bool animated) {
    if (appearing && (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared)) return;
    if (!appearing && (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared))
        return;
    unsigned transition = ++transition_;
    appearance_ = appearing ? Appearance::Appearing : Appearance::Disappearing;
    if (appearing) {
        viewWillAppear(animated);
    } else {
        viewWillDisappear(animated);
    }
    std::weak_ptr<UIViewController> weak = weak_from_this();
    NSRunLoop::mainRunLoop().post([weak, transition, appearing, animated] {
        auto self = weak.lock();
        if (!self || self->transition_ != transition) return;  // reversed before it finished
        self->appearance_ = appearing ? Appearance::Appeared : Appearance::Disappeared;
        if (appearing) {
            self->viewDidAppear(animated);
        } else {
            self->viewDidDisappear(animated);
        }
    });
}

namespace {
void postCompletion(std::function<void()> completion) {
    if (!completion) return;
    NSRunLoop::mainRunLoop().post(std::move(completion));
}
}  // namespace

bool UIViewController::presentViewController(const std::shared_ptr<UIViewController>& controller,
                                             bool animated, std::function<void()> completion) {
    if (!controller || presented_ || controller.get() == this || controller->presentingViewController()) {
        return false;
    }
    presented_ = controller;
    controller->presenting_ = weak_from_this();
    if (auto window = view()->window()) {
        auto shown = controller->view();
        shown->setFrame(window->bounds());
        window->addSubview(shown);
    }
    controller->beginAppearanceTransition(true, animated);
    postCompletion(std::move(completion));
    return true;
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    std::shared_ptr<UIViewController> presenter = presented_ ? weak_from_this().lock() : presenting_.lock();
    if (!presenter || !presenter->presented_) {
        postCompletion(std::move(completion));
        return;
    }
    auto controller = presenter->presented_;
    controller->beginAppearanceTransition(false, animated);
    if (controller->isViewLoaded()) controller->view()->removeFromSuperview();
    controller->presenting_.reset();
    presenter->presented_.reset();
    postCompletion(std::move(completion));
}
