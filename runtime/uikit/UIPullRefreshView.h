#pragma once

#include <functional>
#include <memory>
#include <string>

#include "runtime/uikit/UILabel.h"
#include "runtime/uikit/UIScrollView.h"

enum class UIPullRefreshState { Idle, Pulling, Refreshing };

// The project's pull-to-refresh, shared by the header (pulled down above the content) and the footer (pulled
// up below it). A drag past the view's height shows the "release" text; lifting there begins refreshing.
// Refreshing keeps the view in sight (the scroll view's inset grows by its height), shows the refreshing text
// and runs the callback once; endRefreshing gives the room back. A text per state; the callback runs only
// while its owner lives.
class UIPullRefreshView : public UIView, public UIScrollView::Observer {
  public:
    static constexpr double kHeight = 60;

    UIPullRefreshState state() const { return state_; }
    bool isRefreshing() const { return state_ == UIPullRefreshState::Refreshing; }
    void setTitle(std::string title, UIPullRefreshState state);
    std::string titleForState(UIPullRefreshState state) const;

    template <class T>
    void setRefreshingTarget(const std::shared_ptr<T>& target, void (T::*action)()) {
        std::weak_ptr<T> weak = target;
        setRefreshingAction(target, [weak, action] {
            if (auto t = weak.lock()) ((*t).*action)();
        });
    }
    // `action` runs while `owner` lives.
    void setRefreshingAction(std::weak_ptr<void> owner, std::function<void()> action);

    // Shows the refreshing state and calls back; nothing while already refreshing.
    void beginRefreshing();
    void endRefreshing();
    // Times the callback ran.
    int refreshCount() const { return refreshCount_; }
    std::shared_ptr<UIScrollView> scrollView() const { return scrollView_.lock(); }

    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidChangeContentSize(UIScrollView& scrollView) override;
    void layoutSubviews() override;
    std::string debugState() const override;

  protected:
    explicit UIPullRefreshView(std::string idleTitle, std::string pullingTitle, std::string refreshingTitle);
    // Puts a new view into the scroll view; what the subclasses' makers call.
    static void install(const std::shared_ptr<UIPullRefreshView>& view, const std::shared_ptr<UIScrollView>& scrollView);
    // Whether the content is pulled past this view's height.
    virtual bool pulledFarEnough(const UIScrollView& scrollView) const = 0;
    // The inset edge that refreshing grows (top or bottom), and where the view sits in the content.
    virtual double& insetEdge(UIEdgeInsets& insets) const = 0;
    virtual CGRect placeIn(const UIScrollView& scrollView) const = 0;
    // How much the inset edge grows while refreshing.
    virtual double roomNeeded(const UIScrollView& scrollView) const { return kHeight; }
    // The offset that shows the view while refreshing.
    virtual CGPoint refreshingOffset(const UIScrollView& scrollView) const = 0;
    // The inset without this view's room.
    UIEdgeInsets baseInset(const UIScrollView& scrollView) const;

  private:
    void setState(UIPullRefreshState state);
    void place();

    UIPullRefreshState state_ = UIPullRefreshState::Idle;
    std::string titles_[3];
    std::shared_ptr<UILabel> label_;
    std::weak_ptr<UIScrollView> scrollView_;
    std::weak_ptr<void> owner_;
    bool hasOwner_ = false;
    std::function<void()> action_;
    double addedInset_ = 0;
    int refreshCount_ = 0;
};
