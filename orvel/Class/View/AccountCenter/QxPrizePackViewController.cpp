/*
 * Shows two paged lists of prize packs behind a two-tab control, with a beginner card above the
 * first list and a pop-up server list for claiming that card. Both refresh controls lead to
 * loadTableData, which numbers the load and sends the requests for the current tab; the answers
 * fill the vectors and reload the table. Claims go through sendClaim, which hands over to its
 * callback only on success. One object is data source and delegate for both tables and tells them
 * apart by address, so serversTableView_ must be null while the pop-up is closed.
 */
#include "orvel/Class/View/AccountCenter/QxPrizePackViewController.h"

#include <algorithm>
#include <optional>

#include "orvel/Class/Model/Http/HttpManager.h"
#include "orvel/Class/Model/KUser.h"
#include "orvel/Class/Public/KLog.h"
#include "orvel/Class/Public/PublicKit.h"
#include "orvel/Class/View/AccountCenter/QxPrizePackTableViewCell.h"
#include "orvel/Class/View/Common/QxAssistiveTouch.h"
#include "runtime/foundation/JsonText.h"
#include "runtime/foundation/JsonValue.h"
#include "runtime/foundation/NSHTTPURLResponse.h"
#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/uikit/UIAlertView.h"
#include "runtime/uikit/UIFont.h"
#include "runtime/uikit/UIImageView.h"
#include "runtime/uikit/UINavigationController.h"

namespace {

constexpr double kTabsY = 10, kTabsHeight = 30;
// The list starts at 10 + 30 + 10 = 50 points; viewWillAppear works out the same offset from the
// tabs' real frame.
constexpr double kListY = kTabsY + kTabsHeight + 10;

UIColor rgb(int r, int g, int b) {
    return UIColor(r / 255.0, g / 255.0, b / 255.0, 1);
}

// The answer's bytes, or nothing for a failed request: a transport error, no bytes, or an HTTP status outside
// 2xx (an error page is no answer of the server's).
std::optional<std::string> answerBytes(const std::shared_ptr<const NSHTTPURLResponse>& response,
                                       const std::optional<std::string>& data,
                                       const std::shared_ptr<const NSError>& error) {
    // An empty body still counts as present here; whether it is a usable answer is left to the
    // JSON checks of the callers.
    if (error || !data || !response) return std::nullopt;
    if (response->statusCode() < 200 || response->statusCode() > 299) return std::nullopt;
    return data;
}

// Text that does not parse becomes a null value, which is neither an object nor an array. The type
// checks of the list and card answers then leave the data on screen as it was.
Json::Value parsed(const std::string& bytes) {
    Json::Value value;
    if (!qz::json::parse(bytes, value)) return Json::Value();
    return value;
}

// The packs of a list answer that have the wanted state; elements that are no objects are skipped.
void appendPacks(const Json::Value& list, int wanted, std::vector<std::shared_ptr<QxPrizePack>>& into) {
    if (!list.isArray()) return;
    for (const auto& element : list) {
        if (!element.isObject()) continue;
        auto pack = QxPrizePack::prizePackWithDictionary(element);
        // The state is filtered here as well as by the request type, so a pack in another state
        // does not enter the list even if the server sends it.
        if (pack->state == wanted) into.push_back(pack);
    }
}

// A claim answer's "error": only an integer counts; anything else does nothing.
std::optional<long long> claimError(const Json::Value& answer) {
    return qz::json::strictInteger(qz::json::member(answer, "error"));
}

std::shared_ptr<UILabel> cardLabel(const CGRect& frame, const std::string& text, double size,
                                   const UIColor& colour) {
    auto label = std::make_shared<UILabel>(frame);
    label->setText(text);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(colour);
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

// An alert with "取消" (no action) and "确定" running `confirmed`; with an owner, only while the owner lives.
void confirm(const std::string& title, const std::string& message, const std::shared_ptr<void>& owner,
             std::function<void()> confirmed) {
    auto alert = std::make_shared<UIAlertView>(title, message, std::weak_ptr<UIAlertViewDelegate>(), "取消",
                                               std::vector<std::string>{"确定"});
    // The owner is handed over as a weak pointer, so an open alert does not keep the screen alive.
    // Without an owner the action runs whatever has become of the screen, which suits actions that
    // only copy text.
    if (owner)
        alert->setButtonAction(alert->firstOtherButtonIndex(), std::weak_ptr<void>(owner),
                               std::move(confirmed));
    else
        alert->setButtonAction(alert->firstOtherButtonIndex(), std::move(confirmed));
    alert->show();
}

}  // namespace

QxPrizePackViewController::~QxPrizePackViewController() {
    // The overlay may hang in the navigation controller's view instead of this screen's own, so it
    // would stay visible after the screen is gone if it were not removed here.
    if (controlBaseView_) controlBaseView_->removeFromSuperview();
}

// The object must already be owned by a shared_ptr, so this cannot be used from the constructor or
// the destructor.
std::shared_ptr<QxPrizePackViewController> QxPrizePackViewController::self() {
    return std::static_pointer_cast<QxPrizePackViewController>(shared_from_this());
}

void QxPrizePackViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto screen = view();
    screen->setBackgroundColor(rgb(241, 242, 246));
    const CGSize size = screen->bounds().size;
    auto me = self();

    segmentedControl_ =
        KSegmentedControl::initWithItems({std::string("可领取礼包"), std::string("已领取礼包")});
    segmentedControl_->setName("segmentedControl");
    segmentedControl_->setShowRoundBorder(true);
    segmentedControl_->setBgColor(UIColor::whiteColor());
    segmentedControl_->setSelectedColor(rgb(213, 113, 74));
    segmentedControl_->setSelectedTitleColor(UIColor::whiteColor());
    segmentedControl_->setTitleColor(rgb(213, 113, 74));
    segmentedControl_->setBackgroundColor(rgb(213, 113, 74));
    segmentedControl_->setSelectedIndex(0);
    segmentedControl_->setFrame(CGRectMake(10, kTabsY, size.width - 20, kTabsHeight));
    segmentedControl_->addTarget(me, &QxPrizePackViewController::segmentedControlValueChanged,
                                 UIControlEventValueChanged);
    screen->addSubview(segmentedControl_);

    prizePackTableView_ =
        std::make_shared<UITableView>(CGRectMake(0, kListY, size.width, size.height - kListY));
    prizePackTableView_->setName("prizePackTableView");
    prizePackTableView_->setShowsHorizontalScrollIndicator(true);
    // This object answers for the pack table and later for the server table too; the table methods
    // compare the address they are given to know which one asks.
    prizePackTableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(me));
    prizePackTableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(me));
    screen->addSubview(prizePackTableView_);

    refreshHeader_ = UIPullRefreshHeader::addToScrollView(prizePackTableView_);
    refreshHeader_->setName("refreshHeader");
    refreshHeader_->setTitle("下拉可以刷新", UIPullRefreshState::Idle);
    refreshHeader_->setTitle("松开马上刷新", UIPullRefreshState::Pulling);
    refreshHeader_->setTitle("正在刷新...", UIPullRefreshState::Refreshing);
    refreshHeader_->setRefreshingTarget(me, &QxPrizePackViewController::headerRereshing);
    refreshFooter_ = UIPullRefreshFooter::addToScrollView(prizePackTableView_);
    refreshFooter_->setName("refreshFooter");
    refreshFooter_->setTitle("上拉可以加载更多数据", UIPullRefreshState::Idle);
    refreshFooter_->setTitle("松开马上加载更多数据", UIPullRefreshState::Pulling);
    refreshFooter_->setTitle("正在刷新...", UIPullRefreshState::Refreshing);
    refreshFooter_->setRefreshingTarget(me, &QxPrizePackViewController::footerRereshing);

    isBeginnerCardShow_ = false;
}

void QxPrizePackViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // The card stays hidden until a new answer of type 28 allows it, and a server picked on an
    // earlier visit is forgotten.
    isBeginnerCardShow_ = false;
    currentServerNumber_ = -1;
    // The parent gives this view its frame just before it appears: the tabs follow its width too.
    const CGSize size = view()->bounds().size;
    segmentedControl_->setFrame(CGRectMake(10, kTabsY, size.width - 20, kTabsHeight));
    const CGRect tabs = segmentedControl_->frame();
    const double y = tabs.origin.y + tabs.size.height + 10;
    prizePackTableView_->setFrame(CGRectMake(0, y, size.width, size.height - y));
    prizePackTableView_->reloadData();
}

void QxPrizePackViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // The header's target is headerRereshing, so coming back to the screen asks for page 1 again,
    // unless a refresh is still running.
    refreshHeader_->beginRefreshing();
}

void QxPrizePackViewController::segmentedControlValueChanged(KSegmentedControl& sender) {
    currentServerNumber_ = -1;
    // The tab index is used directly as the list type: 0 shows the claimable packs, 1 the claimed
    // ones. It must be set before the reload and the refresh below, since both read it.
    listType_ = sender.selectedIndex();
    // The rows on screen become the other list's at once. A refresh of the other list still running is ended
    // first, or the new list would never be asked for (a running refresh does not begin again).
    prizePackTableView_->reloadData();
    refreshFooter_->endRefreshing();
    refreshHeader_->endRefreshing();
    refreshHeader_->beginRefreshing();
}

void QxPrizePackViewController::headerRereshing() {
    // The page is set before loading because requestPackList copies it into the request. An answer
    // for page 1 replaces the list, while later pages are added to its end.
    currentPage_ = 1;
    loadTableData();
}

void QxPrizePackViewController::footerRereshing() {
    ++currentPage_;
    loadTableData();
}

void QxPrizePackViewController::loadTableData() {
    // Gives this load its own number before any request goes out. The pack request carries it
    // along, so its answer can tell whether a newer load has started meanwhile. The beginner card
    // request takes no part in this and does not end the refresh.
    ++listLoad_;
    if (listType_ == 0) {
        requestBeginnerCard();
        requestUnclaimedPrizePacks();
    } else {
        requestClaimedPrizePacks();
    }
}

void QxPrizePackViewController::endRefreshing(unsigned load) {
    // Only the latest load may stop the refresh controls. If load 3 is still out when a tab change
    // starts load 4, the answer to 3 finds 3 != 4 and leaves the new spinner running.
    if (load != listLoad_) return;
    refreshHeader_->endRefreshing();
    refreshFooter_->endRefreshing();
}

void QxPrizePackViewController::requestUnclaimedPrizePacks() {
    requestPackList(25, "请求失败，请检查你的网络",
                    [](QxPrizePackViewController& me, const Json::Value& answer, int page) {
                        // An answer that is no object leaves the old rows in place. Once it is an
                        // object, page 1 clears the list even if "isview" then holds the packs
                        // back, so the list can end up empty.
                        if (!answer.isObject()) return;
                        if (page == 1) me.unclaimed_.clear();
                        if (qz::json::intValue(qz::json::member(answer, "isview")) == 0)
                            appendPacks(qz::json::member(answer, "libao"), QxPrizePack::Claimable,
                                        me.unclaimed_);
                    });
}

void QxPrizePackViewController::requestClaimedPrizePacks() {
    requestPackList(26, "请求失败，请检查网络",
                    [](QxPrizePackViewController& me, const Json::Value& answer, int page) {
                        // This answer is a bare array, not an object with a list inside; anything
                        // else, such as an error object, keeps the rows already shown.
                        if (!answer.isArray()) return;
                        if (page == 1) me.claimed_.clear();
                        appendPacks(answer, QxPrizePack::Claimed, me.claimed_);
                    });
}

// The failure text is kept as a bare pointer until the answer comes, so callers must pass a string
// literal or something that lives as long.
void QxPrizePackViewController::requestPackList(std::int32_t type, const char* failure, ListAnswer apply) {
    PublicKit::showLoadingView(view(), "正在请求...");
    // The answer may come after the screen has been popped. The weak pointer lets the screen go in
    // the meantime, and the callback then does nothing.
    std::weak_ptr<QxPrizePackViewController> weak = self();
    // Page and load number are copied now because another refresh can change the members before
    // the answer arrives. Read later, they could make an answer for page 2 clear the list as if it
    // were page 1.
    const int page = currentPage_;
    const unsigned load = listLoad_;
    HttpManager::sendRequestWithType(
        type, {{"uid", KUser::shareInstance()->uid()}, {"p", std::to_string(page)}},
        [weak, page, load, failure, apply](const std::shared_ptr<const NSHTTPURLResponse>& response,
                                           const std::optional<std::string>& data,
                                           const std::shared_ptr<const NSError>& error) {
            auto me = weak.lock();
            if (!me) return;
            const auto bytes = answerBytes(response, data, error);
            if (!bytes) {
                PublicKit::hideLoadingView(me->view(), 1.0, failure);
                me->endRefreshing(load);
                return;
            }
            PublicKit::hideLoadingView(me->view());
            // The list is changed first, then the table reloaded, and the refresh ended last, so
            // the rows are already the new ones when the refresh controls close.
            apply(*me, parsed(*bytes), page);
            me->prizePackTableView_->reloadData();
            me->endRefreshing(load);
        });
}

// Runs beside the request for claimable packs, further pages included. A failure is only logged,
// since the pack request has its own loading view and message for the user.
void QxPrizePackViewController::requestBeginnerCard() {
    std::weak_ptr<QxPrizePackViewController> weak = self();
    HttpManager::sendRequestWithType(
        28, {},
        [weak](const std::shared_ptr<const NSHTTPURLResponse>& response,
               const std::optional<std::string>& data, const std::shared_ptr<const NSError>& error) {
            auto me = weak.lock();
            if (!me) return;
            const auto bytes = answerBytes(response, data, error);
            if (!bytes) {
                KLog::always("请求获取新手卡数据失败");
            } else {
                KLog::debug("请求获取新手卡数据成功");
                const Json::Value answer = parsed(*bytes);
                if (answer.isObject()) {
                    // An object answer replaces the server list as a whole. The chosen server is
                    // an index into this list, so whoever uses that index checks it against the
                    // current size first.
                    me->serversArray_.clear();
                    if (qz::json::intValue(qz::json::member(answer, "isview")) == 0) {
                        me->isBeginnerCardShow_ = true;
                        const Json::Value& servers = qz::json::member(answer, "server");
                        if (servers.isArray())
                            for (const auto& server : servers)
                                if (server.isObject()) me->serversArray_.push_back(server);
                    }
                }
            }
            // The card is the table's section header and is built only when the table asks for it,
            // so a reload is what makes it appear.
            me->prizePackTableView_->reloadData();
        });
}

// --- the beginner card and its server list ---

std::shared_ptr<UIView> QxPrizePackViewController::makeBeginnerCard(double width) {
    auto card = std::make_shared<UIView>(CGRectMake(0, 0, width, kBeginnerCardHeight));
    card->setName("beginnerCardView");
    card->setBackgroundColor(UIColor::whiteColor());

    auto icon = std::make_shared<UIImageView>(CGRectMake(10, 13, 57, 57));
    icon->setName("beginnerCardIcon");
    icon->setImage(PublicKit::setLocaImage("qqq_icon_packs"));
    card->addSubview(icon);

    card->addSubview(cardLabel(CGRectMake(77, 13, 150, 20), "新手礼包", 16, rgb(65, 67, 71)));

    std::string server = "选择服务器";
    // With no choice (-1), or an index beyond a list that has since become shorter, the prompt
    // text stays.
    if (currentServerNumber_ >= 0 && static_cast<std::size_t>(currentServerNumber_) < serversArray_.size())
        server = qz::json::stringValue(qz::json::member(serversArray_[currentServerNumber_], "name"));
    // 200 points wide at most, and never under the claim button.
    const double lineWidth = std::min(200.0, width - 60 - 10 - 77);
    currentServerNameLabel_ = cardLabel(CGRectMake(77, 38, lineWidth, 20), server, 12, rgb(126, 130, 133));
    currentServerNameLabel_->setName("currentServerNameLabel");
    card->addSubview(currentServerNameLabel_);

    beginnerPackClaimButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    beginnerPackClaimButton_->setName("beginnerPackClaimButton");
    // Pack buttons carry their row, 0 or more, as tag. The value -1 is no row, and
    // requestClaimingPrizePackWithId turns it away.
    beginnerPackClaimButton_->setTag(-1);
    beginnerPackClaimButton_->setFrame(CGRectMake(width - 60, 28, 50, 25));
    beginnerPackClaimButton_->setTitle("领取");
    beginnerPackClaimButton_->titleLabel().setFont(UIFont::systemFontOfSize(12));
    beginnerPackClaimButton_->setTitleColor(rgb(213, 113, 74));
    beginnerPackClaimButton_->setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
    if (auto off = PublicKit::setLocaImage("qqq_receive_off"))
        beginnerPackClaimButton_->setBackgroundImage(off->stretchableImageWithLeftCapWidth(5, 7));
    if (auto on = PublicKit::setLocaImage("qqq_receive_on"))
        beginnerPackClaimButton_->setBackgroundImage(on->stretchableImageWithLeftCapWidth(5, 7),
                                                     UIControlStateHighlighted);
    beginnerPackClaimButton_->addTarget(self(), &QxPrizePackViewController::selectServerForPack,
                                        UIControlEventTouchUpInside);
    card->addSubview(beginnerPackClaimButton_);
    return card;
}

void QxPrizePackViewController::selectServerForPack(UIButton&) {
    // An overlay still open is removed first; otherwise the members below would be overwritten and
    // the old one left on screen with nothing pointing to it.
    if (controlBaseView_) dismissServerListView();
    auto navigation = navigationController();
    // Inside a navigation controller the overlay goes into that controller's view, so it dims the
    // navigation bar as well as this screen.
    auto host = navigation ? navigation->view() : view();
    const CGRect whole = host->bounds();
    auto me = self();

    controlBaseView_ = std::make_shared<UIView>(whole);
    controlBaseView_->setName("controlBaseView");
    controlBaseView_->setBackgroundColor(UIColor(0, 0, 0, 0.5));

    auto dismiss = std::make_shared<UIControl>(whole);
    dismiss->setName("dismissServerListControl");
    dismiss->setBackgroundColor(UIColor::clearColor());
    dismiss->addTarget(me, &QxPrizePackViewController::touchForDismissServerList,
                       UIControlEventTouchUpInside);
    controlBaseView_->addSubview(dismiss);

    auto panel = std::make_shared<UIView>(CGRectMake((view()->bounds().size.width - kPanelWidth) / 2,
                                                     (whole.size.height - kPanelHeight) / 2, kPanelWidth,
                                                     kPanelHeight));
    panel->setName("serverPanel");
    panel->layer().setCornerRadius(10);
    panel->setClipsToBounds(true);
    panel->setBackgroundColor(rgb(241, 242, 246));
    // The panel lies inside the full-size control, so a touch beside it lands on the control and
    // closes the list.
    dismiss->addSubview(panel);

    // The table is 10 points shorter than the panel at the top and at the bottom, which keeps the
    // rows away from its rounded corners. The member is assigned before the data source is set,
    // because the table methods recognise the server table by it.
    serversTableView_ = std::make_shared<UITableView>(CGRectMake(0, 10, kPanelWidth, kPanelHeight - 20));
    serversTableView_->setName("serversTableView");
    serversTableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(me));
    serversTableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(me));
    panel->addSubview(serversTableView_);

    host->addSubview(controlBaseView_);
}

void QxPrizePackViewController::touchForDismissServerList(UIControl&) {
    dismissServerListView();
}

void QxPrizePackViewController::dismissServerListView() {
    if (controlBaseView_) controlBaseView_->removeFromSuperview();
    // Dropping both pointers marks the pop-up as closed: selectServerForPack tests the first, and
    // the table methods stop matching the second.
    controlBaseView_.reset();
    serversTableView_.reset();
}

void QxPrizePackViewController::requestClaimingBeginnerCard() {
    if (currentServerNumber_ < 0 || static_cast<std::size_t>(currentServerNumber_) >= serversArray_.size())
        return;
    // The server of this claim, whatever the list holds by the time the answer comes.
    const std::string serverId =
        qz::json::stringValue(qz::json::member(serversArray_[currentServerNumber_], "id"));
    // The server id travels in the request, so the pop-up may close and the list may change while
    // the claim is on its way.
    sendClaim(29, {{"server_id", serverId}}, [](QxPrizePackViewController& me, const Json::Value& answer) {
        const std::string card = qz::json::stringValue(qz::json::member(answer, "card"));
        confirm("领取成功", "兑换码：" + card + ",点击确定复制兑换码", nullptr,
                [card] { PublicKit::copyText(card); });
        // Forgets the server after a successful claim. The reload that sendClaim does next
        // rebuilds the card, which then shows the prompt again.
        me.currentServerNumber_ = -1;
    });
}

// Shared path of both claims: it shows the loading view, sends the request and sorts the answer.
// The callback runs only when "error" is the integer 0.
void QxPrizePackViewController::sendClaim(
    std::int32_t type, const qz::url::QueryItems& params,
    std::function<void(QxPrizePackViewController&, const Json::Value&)> claimed) {
    PublicKit::showLoadingView(view(), "正在领取...");
    std::weak_ptr<QxPrizePackViewController> weak = self();
    HttpManager::sendRequestWithType(
        type, params,
        [weak, claimed = std::move(claimed)](const std::shared_ptr<const NSHTTPURLResponse>& response,
                                             const std::optional<std::string>& data,
                                             const std::shared_ptr<const NSError>& error) {
            auto me = weak.lock();
            if (!me) return;
            const auto bytes = answerBytes(response, data, error);
            if (!bytes) {
                PublicKit::hideLoadingView(me->view(), 1.0, "请求失败，请检查网络！");
                return;
            }
            PublicKit::hideLoadingView(me->view());
            const Json::Value answer = parsed(*bytes);
            // Code 2 shows the server's own "msg", and 0 counts as claimed. With another code, or
            // none that is an integer, the loading view just goes away and the table is reloaded.
            if (const auto code = claimError(answer)) {
                if (*code == 2)
                    PublicKit::showSimpleAlertWithMessage(
                        qz::json::stringValue(qz::json::member(answer, "msg")), "提示");
                else if (*code == 0)
                    claimed(*me, answer);
            }
            me->prizePackTableView_->reloadData();
        });
}

// --- claiming a pack ---

void QxPrizePackViewController::actionButtonClicked(UIButton& sender) {
    // The tag is the row that cellForRowAtIndexPath wrote when it last filled the cell.
    requestClaimingPrizePackWithId(sender.tag());
}

void QxPrizePackViewController::requestClaimingPrizePackWithId(long row) {
    if (row < 0 || static_cast<std::size_t>(row) >= unclaimed_.size()) return;
    // The pack of this claim: the rows may have changed by the time its answer or "确定" comes.
    const std::shared_ptr<QxPrizePack> pack = unclaimed_[row];
    sendClaim(27, {{"uid", KUser::shareInstance()->uid()}, {"pid", pack->prizePackId}},
              [pack](QxPrizePackViewController& me, const Json::Value&) {
                  // The action holds the screen weakly, like the alert itself; a strong pointer in
                  // it would keep the screen alive for as long as the alert is open.
                  std::weak_ptr<QxPrizePackViewController> owner = me.self();
                  confirm("提示", "领取成功，请到已领取礼包中查看", me.self(), [owner, pack] {
                      if (auto screen = owner.lock()) screen->claimConfirmed(pack);
                  });
              });
}

void QxPrizePackViewController::claimConfirmed(const std::shared_ptr<QxPrizePack>& pack) {
    // That pack, or the one a refresh put in its place (the same id), wherever it stands now.
    auto it = std::find(unclaimed_.begin(), unclaimed_.end(), pack);
    // A refresh creates new pack objects, so the pointer may no longer be found although the pack
    // is still listed. If B was claimed and the list now holds new objects A, B and C, the id
    // finds the new B. An empty id is not compared, as it could match an unrelated pack that also
    // has none.
    if (it == unclaimed_.end() && !pack->prizePackId.empty())
        it = std::find_if(unclaimed_.begin(), unclaimed_.end(),
                          [&](const auto& other) { return other->prizePackId == pack->prizePackId; });
    if (it != unclaimed_.end()) unclaimed_.erase(it);
    // Posted after the removal, because the mark depends on whether packs are left: claiming the
    // last one hides it.
    NSNotificationCenter::defaultCenter().postNotificationName(unclaimed_.empty()
                                                                   ? QxAssistiveTouch::kHideMarkNotification
                                                                   : QxAssistiveTouch::kShowMarkNotification);
    // The index is set before the event is sent, since segmentedControlValueChanged reads it from
    // the control. That handler then shows the claimed list and refreshes it, so the new code can
    // appear there.
    segmentedControl_->setSelectedIndex(1);
    segmentedControl_->sendActionsForControlEvents(UIControlEventValueChanged);
}

// --- the two tables ---

const std::vector<std::shared_ptr<QxPrizePack>>& QxPrizePackViewController::shownPacks() const {
    return listType_ == 0 ? unclaimed_ : claimed_;
}

long QxPrizePackViewController::numberOfRowsInSection(UITableView& tableView, long) {
    if (&tableView == serversTableView_.get()) return static_cast<long>(serversArray_.size());
    return static_cast<long>(shownPacks().size());
}

double QxPrizePackViewController::heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath&) {
    return &tableView == serversTableView_.get() ? kServerRowHeight : kRowHeight;
}

double QxPrizePackViewController::heightForHeaderInSection(UITableView& tableView, long) {
    if (&tableView != prizePackTableView_.get()) return 0;
    // The server table gets no header, and the pack table has the card only on the claimable tab
    // once an answer has allowed it.
    return listType_ == 0 && isBeginnerCardShow_ ? kBeginnerCardHeight : 0;
}

std::shared_ptr<UIView> QxPrizePackViewController::viewForHeaderInSection(UITableView& tableView,
                                                                          long section) {
    // Asks the height method instead of repeating its conditions, so a header view exists exactly
    // when there is room for it.
    if (heightForHeaderInSection(tableView, section) <= 0) return nullptr;
    return makeBeginnerCard(tableView.bounds().size.width);
}

std::shared_ptr<UITableViewCell> QxPrizePackViewController::cellForRowAtIndexPath(
    UITableView& tableView, const NSIndexPath& indexPath) {
    const long row = indexPath.row;
    if (&tableView == serversTableView_.get()) {
        if (row < 0 || static_cast<std::size_t>(row) >= serversArray_.size()) return nullptr;
        auto cell = tableView.dequeueReusableCellWithIdentifier("serverCell");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "serverCell");
        cell->setName("serverRow" + std::to_string(row));
        cell->textLabel()->setText(qz::json::stringValue(qz::json::member(serversArray_[row], "name")));
        cell->textLabel()->setFont(UIFont::systemFontOfSize(14));
        return cell;
    }
    const auto& packs = shownPacks();
    if (row < 0 || static_cast<std::size_t>(row) >= packs.size()) return nullptr;
    // The cast gives null both when no cell is waiting for reuse and when the waiting one is of
    // another class; a new cell is made in either case.
    auto cell = std::dynamic_pointer_cast<QxPrizePackTableViewCell>(
        tableView.dequeueReusableCellWithIdentifier("cell"));
    if (!cell) cell = QxPrizePackTableViewCell::initWithStyle(UITableViewCellStyleDefault, "cell");
    cell->setName("prizePackRow" + std::to_string(row));
    cell->setPrizePack(packs[row]);
    // Must follow setPrizePack, which sets a state of its own: the later call wins, so the row's
    // layout follows the tab.
    cell->setPackState(listType_);
    if (listType_ == 0) {
        auto button = cell->actionButton();
        // Written again whenever the cell is filled, because a reused cell may have stood for
        // another row before.
        button->setTag(static_cast<int>(row));
        // A reused cell keeps its target: added once, as the device adds a target-action pair once.
        button->removeTarget(this, UIControlEventTouchUpInside);
        button->addTarget(self(), &QxPrizePackViewController::actionButtonClicked,
                          UIControlEventTouchUpInside);
    }
    return cell;
}

void QxPrizePackViewController::didSelectRowAtIndexPath(UITableView& tableView,
                                                        const NSIndexPath& indexPath) {
    const long row = indexPath.row;
    if (&tableView == serversTableView_.get()) {
        tableView.deselectRowAtIndexPath(indexPath, false);
        // A row the list no longer has claims nothing.
        if (row >= 0 && static_cast<std::size_t>(row) < serversArray_.size()) {
            // Set before the claim is requested, because requestClaimingBeginnerCard takes the
            // server from this index.
            currentServerNumber_ = static_cast<int>(row);
            if (currentServerNameLabel_)
                currentServerNameLabel_->setText(
                    qz::json::stringValue(qz::json::member(serversArray_[row], "name")));
            requestClaimingBeginnerCard();
        }
        // Comes last because it drops this screen's pointer to the table that tableView refers to;
        // the table should not be used after it.
        dismissServerListView();
        return;
    }
    tableView.deselectRowAtIndexPath(indexPath, true);
    // Only claimed packs react to a tap; claimable ones are claimed through their button.
    if (listType_ != 1 || row < 0 || static_cast<std::size_t>(row) >= claimed_.size()) return;
    // The code is copied because a refresh may replace the list while the alert is open, and the
    // text to copy must stay the one the alert shows.
    const std::string code = claimed_[row]->cdKey;
    confirm("提示", "激活码：" + code + "，点击确定复制", nullptr, [code] { PublicKit::copyText(code); });
}
