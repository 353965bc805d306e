#pragma once

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orvel/Class/Model/QxPrizePack.h"
#include "orvel/Class/View/Common/KSegmentedControl.h"
#include "runtime/foundation/URLEscaping.h"
#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UIGestureRecognizerDelegate.h"
#include "runtime/uikit/UILabel.h"
#include "runtime/uikit/UIPullRefreshFooter.h"
#include "runtime/uikit/UIPullRefreshHeader.h"
#include "runtime/uikit/UITableView.h"
#include "runtime/uikit/UIViewController.h"

// The account centre's "礼包" tab: the claimable and the claimed packs of the signed-in player, each a paged
// pull-to-refresh list, and above the claimable list the beginner card, claimed for a server chosen from an
// overlay panel. Plain requests of the API client (types 25 to 29); every answer applies to what its request
// was sent for (its list and page, the pack or server it claims), whatever the screen shows by then. Claims
// post the floating button's mark notifications. Portrait only. Main thread.
class QxPrizePackViewController : public UIViewController,
                                  public UITableViewDataSource,
                                  public UITableViewDelegate,
                                  public UIGestureRecognizerDelegate {
  public:
    ~QxPrizePackViewController() override;
    const char* className() const override { return "QxPrizePackViewController"; }

    // Null until the view has loaded (the server list's views: while it is shown).
    const std::shared_ptr<KSegmentedControl>& segmentedControl() const { return segmentedControl_; }
    const std::shared_ptr<UITableView>& prizePackTableView() const { return prizePackTableView_; }
    const std::shared_ptr<UIPullRefreshHeader>& refreshHeader() const { return refreshHeader_; }
    const std::shared_ptr<UIPullRefreshFooter>& refreshFooter() const { return refreshFooter_; }
    const std::shared_ptr<UILabel>& currentServerNameLabel() const { return currentServerNameLabel_; }
    const std::shared_ptr<UIButton>& beginnerPackClaimButton() const { return beginnerPackClaimButton_; }
    const std::shared_ptr<UIView>& controlBaseView() const { return controlBaseView_; }
    const std::shared_ptr<UITableView>& serversTableView() const { return serversTableView_; }

    int listType() const { return listType_; }
    int currentPage() const { return currentPage_; }
    const std::vector<std::shared_ptr<QxPrizePack>>& unclaimedPrizePackArray() const { return unclaimed_; }
    const std::vector<std::shared_ptr<QxPrizePack>>& claimedPrizePackArray() const { return claimed_; }
    bool isBeginnerCardShow() const { return isBeginnerCardShow_; }
    const std::vector<Json::Value>& serversArray() const { return serversArray_; }
    int currentServerNumber() const { return currentServerNumber_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskPortrait; }

    void segmentedControlValueChanged(KSegmentedControl& sender);
    void headerRereshing();
    void footerRereshing();
    void loadTableData();
    void requestUnclaimedPrizePacks();
    void requestClaimedPrizePacks();
    void requestBeginnerCard();

    // The beginner card's claim button: the server list over the navigation controller's view.
    void selectServerForPack(UIButton& sender);
    void touchForDismissServerList(UIControl& sender);
    void dismissServerListView();
    // Claims the card for the chosen server; nothing without one.
    void requestClaimingBeginnerCard();

    // A claimable row's "领取": the button's tag is the row.
    void actionButtonClicked(UIButton& sender);
    // Nothing for a row outside the claimable list.
    void requestClaimingPrizePackWithId(long row);

    long numberOfRowsInSection(UITableView& tableView, long section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView,
                                                           const NSIndexPath& indexPath) override;
    double heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;
    double heightForHeaderInSection(UITableView& tableView, long section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, long section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) override;

    static constexpr double kRowHeight = 80;
    static constexpr double kServerRowHeight = 40;
    static constexpr double kBeginnerCardHeight = 83;
    static constexpr double kPanelWidth = 271;
    static constexpr double kPanelHeight = 380;

  private:
    std::shared_ptr<QxPrizePackViewController> self();
    // The rows of the list shown now.
    const std::vector<std::shared_ptr<QxPrizePack>>& shownPacks() const;
    // One list page: the page and the load are captured at send; `apply` files a well-formed answer.
    using ListAnswer = void (*)(QxPrizePackViewController& me, const Json::Value& answer, int page);
    void requestPackList(std::int32_t type, const char* failure, ListAnswer apply);
    // A claim under "正在领取...": an answer's integer "error" 2 alerts the server's "msg", 0 runs `claimed`.
    void sendClaim(std::int32_t type, const qz::url::QueryItems& params,
                   std::function<void(QxPrizePackViewController&, const Json::Value&)> claimed);
    // Ends both refreshes when the answer belongs to the newest list load.
    void endRefreshing(unsigned load);
    // After a claim's "确定": that pack (or a refreshed copy with its id) leaves the claimable list when
    // still there, the mark follows what remains, the claimed list opens.
    void claimConfirmed(const std::shared_ptr<QxPrizePack>& pack);
    std::shared_ptr<UIView> makeBeginnerCard(double width);

    std::shared_ptr<KSegmentedControl> segmentedControl_;
    std::shared_ptr<UITableView> prizePackTableView_;
    std::shared_ptr<UIPullRefreshHeader> refreshHeader_;
    std::shared_ptr<UIPullRefreshFooter> refreshFooter_;
    int listType_ = 0;
    int currentPage_ = 1;
    std::vector<std::shared_ptr<QxPrizePack>> unclaimed_;
    std::vector<std::shared_ptr<QxPrizePack>> claimed_;
    bool isBeginnerCardShow_ = false;
    std::vector<Json::Value> serversArray_;
    int currentServerNumber_ = -1;
    std::shared_ptr<UILabel> currentServerNameLabel_;
    std::shared_ptr<UIButton> beginnerPackClaimButton_;
    std::shared_ptr<UIView> controlBaseView_;
    std::shared_ptr<UITableView> serversTableView_;
    unsigned listLoad_ = 0;  // counts list loads; only the newest one's answer ends the refreshes
};
