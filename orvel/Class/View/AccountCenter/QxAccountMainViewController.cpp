/*
 * Shows the account area as a strip of tabs, taken from the menu in KGameData, above one child
 * controller at a time. viewDidLoad builds the strip and the children; viewWillAppear sizes the
 * children and then sends the strip's own change event, so that a tap and an appearance both run
 * segmentedControlValueChanged. That method sets the title, starts any page load, reports the
 * event and hands the target to showChild. menuIndex_ carries the chosen tab from one appearance
 * to the next, and transitionGeneration_ tells a transition's completion whether it is still the
 * latest.
 */
#include "orvel/Class/View/AccountCenter/QxAccountMainViewController.h"

#include <string>
#include <vector>

#include "orvel/Class/Model/KGameData.h"
#include "orvel/Class/Model/KUser.h"
#include "orvel/Class/Public/PublicKit.h"
#include "orvel/Class/View/Common/QxNavigationViewController.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/uikit/UIDevice.h"

namespace {

// What a menu title opens. Titles are compared exactly; any other title is a free web page.
struct TabKind {
    // The key of the row: it must equal the menu item's title byte for byte.
    const char* menuTitle;
    const char* screenTitle;
    enum Child { Account, PrizePacks, WebPage } child;
    std::int32_t pageType;  // 0: no page by type
    // Chooses what goes into "u": Forum sends name and password, Service sends uid and device
    // identifier, None sends no parameters.
    enum Parameters { None, Forum, Service } parameters;
    std::int32_t eventKey;
};

// A menu item "论坛" sets the title "游戏论坛", loads page type 23 with the Forum parameters and reports
// event 9. The rows with page type 0 are those with a child controller of their own.
constexpr TabKind kTabKinds[] = {
    {"账户", "账户中心", TabKind::Account, 0, TabKind::None, 6},
    {"礼包", "游戏礼包", TabKind::PrizePacks, 0, TabKind::None, 8},
    {"攻略", "游戏攻略", TabKind::WebPage, 24, TabKind::None, 10},
    {"论坛", "游戏论坛", TabKind::WebPage, 23, TabKind::Forum, 9},
    {"客服", "联系客服", TabKind::WebPage, 9, TabKind::Service, 7},
};
// The same key as the account row, so the two are counted together.
constexpr std::int32_t kFreePageEventKey = 6;

// The pointer leads into the constant table and stays valid; null means a free web page.
const TabKind* kindOf(const std::string& title) {
    for (const auto& kind : kTabKinds)
        if (title == kind.menuTitle) return &kind;
    return nullptr;
}

// The pages' three parameters: u, k and s of the current parameter cipher.
qz::url::QueryItems pageParameters(const std::string& uText, const std::string& k, const std::string& s) {
    auto data = KGameData::shareInstance();
    // If encryption fails, "u" is sent empty and the other two parameters still go out.
    return {{"u", data->encrypt(uText).value_or("")}, {"k", k}, {"s", s}};
}

}  // namespace

void QxAccountMainViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto screen = view();
    screen->setBackgroundColor(UIColor::whiteColor());
    navigationItem()->setHidesBackButton(true);
    // The property exists from system version 7 on. Without it the content would reach under the
    // navigation bar, and the strip at y = 0 would be covered.
    if (UIDevice::currentDevice()->systemVersionFloat() >= 7) setEdgesForExtendedLayout(UIRectEdgeNone);
    setTitle("账户中心");

    std::vector<KSegmentedControl::Item> titles;
    // A null item still adds an empty title, so that a segment's index stays equal to its menu
    // index.
    for (const auto& item : KGameData::shareInstance()->menu) titles.emplace_back(item ? item->title : "");
    const double width = screen->bounds().size.width;

    segmentControl_ = KSegmentedControl::initWithItems(titles);
    segmentControl_->setName("segmentControl");
    segmentControl_->setBgColor(UIColor::whiteColor());
    segmentControl_->setSelectedColor(UIColor::whiteColor());
    segmentControl_->setTitleColor(UIColor(130 / 255.0, 130 / 255.0, 130 / 255.0, 1));
    segmentControl_->setSelectedTitleColor(UIColor(213 / 255.0, 113 / 255.0, 74 / 255.0, 1));
    segmentControl_->setSelectedIndex(0);
    segmentControl_->setFrame(CGRectMake(0, 0, width, kStripHeight));
    auto self = std::static_pointer_cast<QxAccountMainViewController>(shared_from_this());
    segmentControl_->addTarget(self, &QxAccountMainViewController::segmentedControlValueChanged,
                               UIControlEventValueChanged);
    screen->addSubview(segmentControl_);

    auto separator = std::make_shared<UIImageView>(CGRectMake(0, 34, width, 1));
    separator->setName("tabSeparator");
    separator->setImage(PublicKit::setLocaImage("qqq_tab_line_gray"));
    screen->addSubview(separator);

    // No tabs, no underline: its width would be a division by zero.
    if (!titles.empty()) {
        // One tab wide: 320 points and 5 tabs give 64. It covers y 33 to 35 and is added after the
        // grey line, so it lies over it.
        selectedMarkView_ =
            std::make_shared<UIImageView>(CGRectMake(0, 33, width / static_cast<double>(titles.size()), 2));
        selectedMarkView_->setName("selectedMarkView");
        selectedMarkView_->setImage(PublicKit::setLocaImage("qqq_tab_line"));
        screen->addSubview(selectedMarkView_);
    }

    addChildViewControllers();
}

// Only the parent and child relation is set up here. The children's views enter the screen later,
// through placeOnly or a transition.
void QxAccountMainViewController::addChildViewControllers() {
    accountView_ = std::make_shared<QxAccountViewController>();
    addChildViewController(accountView_);
    accountView_->didMoveToParentViewController(shared_from_this());
    prizePackView_ = std::make_shared<QxPrizePackViewController>();
    addChildViewController(prizePackView_);
    prizePackView_->didMoveToParentViewController(shared_from_this());
    webPageView_ = std::make_shared<QxWebViewController>();
    addChildViewController(webPageView_);
    webPageView_->didMoveToParentViewController(shared_from_this());
}

// Table rows of kind WebPage and titles not in the table both end at the shared web child.
std::shared_ptr<UIViewController> QxAccountMainViewController::childForTitle(const std::string& title) const {
    const TabKind* kind = kindOf(title);
    if (kind && kind->child == TabKind::Account) return accountView_;
    if (kind && kind->child == TabKind::PrizePacks) return prizePackView_;
    return webPageView_;
}

void QxAccountMainViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    auto screen = view();
    const CGRect frame = screen->frame();
    const std::vector<std::shared_ptr<UIViewController>> children{accountView_, prizePackView_, webPageView_};
    // Asking for view() loads it, so after this loop all three children have loaded views with the
    // frame below the strip.
    for (const auto& child : children)
        child->view()->setFrame(
            CGRectMake(frame.origin.x, kStripHeight, frame.size.width, frame.size.height - kStripHeight));

    const auto& menu = KGameData::shareInstance()->menu;
    // The menu may have become shorter since the tab was chosen, and the index is used right
    // below.
    if (menuIndex_ >= menu.size()) menuIndex_ = 0;
    // An empty menu shows the account tab, which the title already names.
    auto current = menu.empty() || !menu[menuIndex_]
                       ? std::static_pointer_cast<UIViewController>(accountView_)
                       : childForTitle(menu[menuIndex_]->title);
    // Only the current child's view is in the container, also after an interrupted transition.
    ++transitionGeneration_;
    // The generation has just moved on, so a completion still pending from showChild finds another
    // number and leaves this placement alone.
    placeOnly(current);

    if (menu.empty()) return;
    segmentControl_->setSelectedIndex(static_cast<int>(menuIndex_));
    // Runs the handler as a tap would, so each appearance with a valid item loads the page again
    // and counts the event again. Its showChild call then finds the target already current and
    // returns.
    segmentControl_->sendActionsForControlEvents(UIControlEventValueChanged);
}

void QxAccountMainViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    if (auto navigation = std::dynamic_pointer_cast<QxNavigationViewController>(navigationController()))
        navigation->setBackButtonHidden(true);
}

void QxAccountMainViewController::segmentedControlValueChanged(KSegmentedControl& sender) {
    auto data = KGameData::shareInstance();
    const int selected = sender.selectedIndex();
    // The strip was built at load time while the menu is read afresh, so the index can lie past
    // its end. In that case, or with a null item, title, page and menuIndex_ stay as they are.
    if (selected < 0 || static_cast<std::size_t>(selected) >= data->menu.size() || !data->menu[selected])
        return;

    if (selectedMarkView_) {
        std::weak_ptr<UIImageView> weakMark = selectedMarkView_;
        UIView::animateWithDuration(kUnderlineSeconds, [weakMark, selected] {
            auto mark = weakMark.lock();
            if (!mark) return;
            CGRect f = mark->frame();
            // The mark is as wide as one tab, so with a width of 64 the third tab, index 2, puts
            // it at 128.
            f.origin.x = f.size.width * selected;
            mark->setFrame(f);
        });
    }

    const std::string device = PublicKit::deviceUniqueIdentifier();
    const std::string k = data->k();
    const std::string s = data->s();
    menuIndex_ = static_cast<std::size_t>(selected);
    const auto item = data->menu[menuIndex_];

    const TabKind* kind = kindOf(item->title);
    std::shared_ptr<UIViewController> target = webPageView_;
    if (!kind) {
        setTitle(item->title);
        // The whole text is compared, so an address that merely contains "#" is still escaped and
        // loaded.
        if (item->direction == "#")
            webPageView_->loadQqqUndefineURL();
        else
            webPageView_->loadWebPageWithURL(NSURL::URLWithString(qz::url::escapeURL(item->direction)));
    } else {
        setTitle(kind->screenTitle);
        target = childForTitle(item->title);
        auto user = KUser::shareInstance();
        switch (kind->parameters) {
            case TabKind::None:
                // Page type 0 belongs to the account and prize pack tabs, which must not start a
                // load in the hidden web child.
                if (kind->pageType) webPageView_->loadWebPageWithType(kind->pageType);
                break;
            case TabKind::Forum:
                webPageView_->loadWebPageWithType(
                    kind->pageType, pageParameters(user->name() + "|" + user->password(), k, s));
                break;
            case TabKind::Service:
                webPageView_->loadWebPageWithType(kind->pageType,
                                                  pageParameters(user->uid() + "|" + device, k, s));
                break;
        }
    }
    // Counted before showChild, whose early return would otherwise matter: choosing another tab of
    // the same child is still an event.
    data->hitCountWithEventKey(kind ? kind->eventKey : kFreePageEventKey);
    showChild(target);
}

void QxAccountMainViewController::placeOnly(const std::shared_ptr<UIViewController>& child) {
    auto screen = view();
    // isViewLoaded comes first because view() would load a view merely to take it away.
    for (const auto& other : childViewControllers())
        if (other != child && other->isViewLoaded() && other->view()->superview() == screen)
            other->view()->removeFromSuperview();
    if (child->view()->superview() != screen) screen->addSubview(child->view());
    currentViewController_ = child;
}

void QxAccountMainViewController::showChild(const std::shared_ptr<UIViewController>& target) {
    auto current = currentViewController();
    // Tabs can share the web child: from "攻略" to "论坛" only the page changes, and there is nothing
    // to swap.
    if (target == current) return;
    // Each swap takes its own number. If one starts as 4 and a further one makes it 5, the
    // completion holding 4 does nothing.
    const unsigned generation = ++transitionGeneration_;
    // A transition starts from a view that is in the container. With no such view the target is
    // placed directly, which also makes it current at once.
    if (!current || !current->isViewLoaded() || current->view()->superview() != view()) {
        placeOnly(target);
        return;
    }
    // Weak references keep a pending transition from holding the screen or its children alive.
    std::weak_ptr<QxAccountMainViewController> weakSelf =
        std::static_pointer_cast<QxAccountMainViewController>(shared_from_this());
    std::weak_ptr<UIViewController> weakOld = current, weakTarget = target;
    transitionFromViewController(current, target, 0, UIViewAnimationOptionTransitionNone, {},
                                 [weakSelf, weakOld, weakTarget, generation](bool finished) {
                                     auto self = weakSelf.lock();
                                     auto old = weakOld.lock();
                                     auto to = weakTarget.lock();
                                     // A later tab change has placed its own child meanwhile.
                                     if (!self || !to || generation != self->transitionGeneration_) return;
                                     if (finished) {
                                         // The transition itself has exchanged the views, so only
                                         // the record of the current child is left to update.
                                         // Until here currentViewController_ still names the old
                                         // one.
                                         self->currentViewController_ = to;
                                     } else if (old) {
                                         // The old child stays current, and so its view is the one shown.
                                         self->placeOnly(old);
                                     }
                                 });
}
