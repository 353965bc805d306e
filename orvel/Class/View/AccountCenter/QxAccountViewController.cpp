/*
 * Builds the greeting header and a two-row table, and serves as that table's data source and
 * delegate. viewDidLoad creates the views and reads the player's name; viewWillAppear reloads the
 * rows, so the phone row is worked out again on each appearance while the greeting stays as first
 * built. A tap pushes a new form screen on the navigation controller. KUser is the state shared
 * with those screens: what they store there shows up in the rows on the way back.
 */
#include "orvel/Class/View/AccountCenter/QxAccountViewController.h"

#include <algorithm>

#include "orvel/Class/Model/KUser.h"
#include "orvel/Class/Public/PublicKit.h"
#include "orvel/Class/View/AccountCenter/QxBindingPhoneViewController.h"
#include "orvel/Class/View/AccountCenter/QxChangePasswordViewController.h"
#include "runtime/uikit/UINavigationController.h"

namespace {

// Two rows of 45 fill the table's fixed 90 points. Scrolling is off, so another row or a taller
// one needs a taller table frame as well.
constexpr double kRowHeight = 45;
constexpr double kHeaderMargin = 15;  // the avatar's left margin, kept on the right of the greeting

// An empty phone in KUser means none is bound. The row's label and the mode of the pushed screen
// both ask here, so they follow the same rule.
bool hasPhone() {
    return !KUser::shareInstance()->phone().empty();
}

}  // namespace

void QxAccountViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto screen = view();
    screen->setBackgroundColor(UIColor(241 / 255.0, 242 / 255.0, 246 / 255.0, 1));
    const double width = screen->bounds().size.width;

    headerBgView_ = std::make_shared<UIView>(CGRectMake(0, 16, width, 42));
    headerBgView_->setName("headerBgView");
    headerBgView_->setBackgroundColor(UIColor::whiteColor());
    screen->addSubview(headerBgView_);

    avatarImageView_ = std::make_shared<UIImageView>(CGRectMake(15, 2, 39, 39));
    avatarImageView_->setName("avatarImageView");
    avatarImageView_->setClipsToBounds(true);
    avatarImageView_->setImage(PublicKit::setLocaImage("qqq_user"));
    headerBgView_->addSubview(avatarImageView_);

    const CGRect avatar = avatarImageView_->frame();
    // 15 + 39 + 16 = 70: the greeting starts 16 points right of the avatar.
    const double x = avatar.origin.x + avatar.size.width + 16;
    userNameLabel_ = std::make_shared<UILabel>(CGRectMake(x, 10, 200, 20));
    userNameLabel_->setName("userNameLabel");
    const std::string name = KUser::shareInstance()->name();
    userNameLabel_->setText(name.empty() ? "您还未登录" : name + "，欢迎您");
    userNameLabel_->setTextColor(PublicKit::colorWithHexValue(0x787C7F, 1));
    userNameLabel_->setFont(UIFont::systemFontOfSize(15));
    userNameLabel_->setBackgroundColor(UIColor::clearColor());
    // A long name would be cut off at 200 points: the greeting takes the header's free width when it needs
    // it.
    const double needed = userNameLabel_->sizeThatFits(CGSizeMake(0, 20)).width;
    // On a view 320 wide, 320 - 70 - 15 leaves 235: a greeting needing 220 gets 220, one needing
    // 260 gets 235. The lower bound of 200 keeps the label from shrinking on a narrow view.
    const double free = std::max(200.0, width - x - kHeaderMargin);
    if (needed > 200) userNameLabel_->setFrame(CGRectMake(x, 10, std::min(needed, free), 20));
    headerBgView_->addSubview(userNameLabel_);

    contentTableView_ = std::make_shared<UITableView>(CGRectMake(0, 80, width, 90));
    contentTableView_->setName("contentTableView");
    contentTableView_->setScrollEnabled(false);
    auto footer = std::make_shared<UIView>(CGRectZero);
    footer->setBackgroundColor(UIColor::clearColor());
    contentTableView_->setTableFooterView(footer);
    // shared_from_this needs a shared_ptr that already owns the controller, so this wiring can't
    // move to the constructor.
    auto self = std::dynamic_pointer_cast<QxAccountViewController>(shared_from_this());
    contentTableView_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    contentTableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    screen->addSubview(contentTableView_);
}

void QxAccountViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Runs cellForRowAtIndexPath again, which changes the phone row's label after a bind or unbind
    // on the pushed screen.
    if (contentTableView_) contentTableView_->reloadData();
}

long QxAccountViewController::numberOfRowsInSection(UITableView&, long) {
    return 2;
}

double QxAccountViewController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return kRowHeight;
}

std::shared_ptr<UITableViewCell> QxAccountViewController::cellForRowAtIndexPath(
    UITableView& tableView, const NSIndexPath& indexPath) {
    // Both rows share one identifier, so a reused cell may come from the other row. Each branch
    // therefore sets image, text and name.
    auto cell = tableView.dequeueReusableCellWithIdentifier("cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "cell");
    cell->textLabel()->setFont(UIFont::systemFontOfSize(16));
    cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    if (indexPath.row == 0) {
        cell->imageView()->setImage(PublicKit::setLocaImage("qqq_icon_lock"));
        cell->textLabel()->setText("修改密码");
        cell->setName("changePasswordRow");
    } else {
        cell->imageView()->setImage(PublicKit::setLocaImage("qqq_icon_phone"));
        cell->textLabel()->setText(hasPhone() ? "解绑手机" : "绑定手机");
        cell->setName("bindingPhoneRow");
    }
    return cell;
}

void QxAccountViewController::didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    // Without a navigation controller there is nowhere to push, and the tap just deselects the
    // row.
    if (auto navigation = navigationController()) {
        if (indexPath.row == 0) {
            navigation->pushViewController(std::make_shared<QxChangePasswordViewController>(), true);
        } else {
            auto binding = std::make_shared<QxBindingPhoneViewController>();
            // Set before the push because the screen reads its mode when it is about to appear. No
            // phone stored gives bind mode.
            binding->setPhoneBinding(!hasPhone());
            navigation->pushViewController(binding, true);
        }
    }
    tableView.deselectRowAtIndexPath(indexPath, true);
}
