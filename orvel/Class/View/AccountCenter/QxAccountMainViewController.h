#pragma once

#include <cstddef>
#include <memory>

#include "orvel/Class/View/AccountCenter/QxAccountViewController.h"
#include "orvel/Class/View/AccountCenter/QxPrizePackViewController.h"
#include "orvel/Class/View/AccountCenter/QxWebViewController.h"
#include "orvel/Class/View/Common/KSegmentedControl.h"
#include "runtime/uikit/UIImageView.h"
#include "runtime/uikit/UIViewController.h"

// The account centre: a strip of tabs, one per entry of KGameData's menu, over one of three child screens
// (the account tab, the prize-pack screen, the web page tab). The root of a QxNavigationViewController;
// portrait only. Each appearance runs the selected tab again (its click event counts, a web tab reloads).
// Main thread.
class QxAccountMainViewController : public UIViewController {
  public:
    const char* className() const override { return "QxAccountMainViewController"; }

    // Position of the chosen entry in the menu; set before presenting, kept equal to the selected tab. A
    // position outside the menu counts as 0.
    std::size_t menuIndex() const { return menuIndex_; }
    void setMenuIndex(std::size_t index) { menuIndex_ = index; }

    // Null until the view has loaded; the underline stays null with an empty menu (no tabs, no underline).
    const std::shared_ptr<KSegmentedControl>& segmentControl() const { return segmentControl_; }
    const std::shared_ptr<UIImageView>& selectedMarkView() const { return selectedMarkView_; }
    const std::shared_ptr<QxAccountViewController>& accountView() const { return accountView_; }
    const std::shared_ptr<QxPrizePackViewController>& prizePackView() const { return prizePackView_; }
    const std::shared_ptr<QxWebViewController>& webPageView() const { return webPageView_; }
    // The child whose view is shown; not owned.
    std::shared_ptr<UIViewController> currentViewController() const { return currentViewController_.lock(); }

    // Creates the three children and adds them, in the order account, prize packs, web page.
    void addChildViewControllers();
    // The selected tab's logic: underline, title, page, click event, child.
    void segmentedControlValueChanged(KSegmentedControl& sender);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
        return orientation == UIInterfaceOrientationPortrait;
    }

    static constexpr double kStripHeight = 35;
    static constexpr double kUnderlineSeconds = 0.2;

  private:
    std::shared_ptr<UIViewController> childForTitle(const std::string& title) const;
    void showChild(const std::shared_ptr<UIViewController>& target);
    // The child's view alone in the container, the child current.
    void placeOnly(const std::shared_ptr<UIViewController>& child);

    std::shared_ptr<KSegmentedControl> segmentControl_;
    std::shared_ptr<UIImageView> selectedMarkView_;
    std::shared_ptr<QxAccountViewController> accountView_;
    std::shared_ptr<QxPrizePackViewController> prizePackView_;
    std::shared_ptr<QxWebViewController> webPageView_;
    std::weak_ptr<UIViewController> currentViewController_;
    std::size_t menuIndex_ = 0;
    unsigned transitionGeneration_ = 0;  // a transition's completion applies only while no later change came
};
