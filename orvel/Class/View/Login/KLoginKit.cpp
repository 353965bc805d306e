/*
 * Collects what the sign-in screens share: styled buttons and input boxes, the switch from one
 * screen to the next, and the steps around a finished login. The building helpers return controls
 * that the caller still has to place or connect. The network helpers return nothing to the caller:
 * the prize pack check answers through notifications, and the login reports only through the log.
 * loginCallBack ends the flow by telling the platform's delegate and then taking the screen down.
 */
#include "orvel/Class/View/Login/KLoginKit.h"

#include <json/value.h>

#include "orvel/Class/API/QqqPlatform.h"
#include "orvel/Class/Model/Http/HttpManager.h"
#include "orvel/Class/Model/KUser.h"
#include "orvel/Class/Public/KLog.h"
#include "orvel/Class/Public/PublicKit.h"
#include "runtime/foundation/JsonText.h"
#include "runtime/foundation/JsonValue.h"
#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/uikit/UIFont.h"

namespace {

void setBackgrounds(UIButton& button, const char* normal, const char* highlighted) {
    auto stretched = [](const char* name) {
        // A missing image yields null, so that state gets no background while the other is still
        // set.
        auto image = PublicKit::setLocaImage(name);
        return image ? image->stretchableImageWithLeftCapWidth(7, 0) : nullptr;
    };
    button.setBackgroundImage(stretched(normal), UIControlStateNormal);
    button.setBackgroundImage(stretched(highlighted), UIControlStateHighlighted);
}

}  // namespace

// The button comes back without frame, tag or target, and its title colours and backgrounds are
// left to one of the style functions or the caller.
std::shared_ptr<UIButton> KLoginKit::button(const std::string& title) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setTitle(title, UIControlStateNormal);
    button->titleLabel().setFont(UIFont::systemFontOfSize(kTitleFontSize));
    return button;
}

void KLoginKit::setGrayStyle(UIButton& button) {
    button.setTitleColor(UIColor::grayColor(), UIControlStateNormal);
    button.setTitleColor(UIColor::grayColor(), UIControlStateHighlighted);
    setBackgrounds(button, "qqq_gray_off", "qqq_gray_on");
}

void KLoginKit::setOrangeStyle(UIButton& button) {
    button.setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button.setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
    setBackgrounds(button, "qqq_orange_off", "qqq_orange_on");
}

void KLoginKit::setLinkStyle(UIButton& button) {
    button.setTitleColor(UIColor::lightGrayColor(), UIControlStateNormal);
    button.setTitleColor(PublicKit::colorWithHexValue(0xFDAF00, 1), UIControlStateHighlighted);
    // Null removes backgrounds that an earlier gray or orange style may have set, so a button can
    // change style.
    button.setBackgroundImage(nullptr, UIControlStateNormal);
    button.setBackgroundImage(nullptr, UIControlStateHighlighted);
}

KLoginKit::InputBox KLoginKit::inputBox(const CGRect& frame, const std::string& label,
                                        const std::string& placeholder, double fieldWidth,
                                        const std::weak_ptr<UITextFieldDelegate>& delegate) {
    // The parts are placed for a box 42 high: the label has 13 points above and below its 16, the
    // field 6 above and below its 30. A caller with a longer caption or a narrower box moves them
    // through the returned pointers.
    InputBox out;
    auto image = PublicKit::setLocaImage("qqq_input");
    out.box = std::make_shared<UIImageView>(image ? image->stretchableImageWithLeftCapWidth(15, 0) : nullptr);
    out.box->setFrame(frame);
    // The field sits inside an image view, which by default would let no touch through to it.
    out.box->setUserInteractionEnabled(true);

    out.label = std::make_shared<UILabel>(CGRectMake(9, 13, 34, 16));
    out.label->setText(label);
    out.label->setFont(UIFont::systemFontOfSize(13));
    out.label->setTextColor(UIColor::darkGrayColor());
    out.label->setBackgroundColor(UIColor::clearColor());
    out.box->addSubview(out.label);

    out.field = std::make_shared<UITextField>(CGRectMake(50, 6, fieldWidth, 30));
    out.field->setPlaceholder(placeholder);
    out.field->setFont(UIFont::systemFontOfSize(14));
    out.field->setContentVerticalAlignment(UIControlContentVerticalAlignmentCenter);
    out.field->setClearButtonMode(UITextFieldViewModeWhileEditing);
    // Automatic capitals or corrections would silently change a typed account name or code.
    out.field->setAutocapitalizationType(UITextAutocapitalizationTypeNone);
    out.field->setAutocorrectionType(UITextAutocorrectionTypeNo);
    // May be empty: a view still under construction passes none and sets the delegate later.
    out.field->setDelegate(delegate);
    out.box->addSubview(out.field);
    return out;
}

bool KLoginKit::move(const std::shared_ptr<UIViewController>& from,
                     const std::shared_ptr<UIViewController>& to) {
    if (!from || !to) return false;
    auto parent = from->parentViewController();
    // The switch happens inside a shared parent, so it is refused when the old screen has no
    // parent or its view is not in a view hierarchy.
    if (!parent || !from->view()->superview()) return false;
    // The transition requires both controllers to be children of the same parent, so the new one
    // joins first.
    parent->addChildViewController(to);
    if (!parent->transitionFromViewController(
            from, to, 0, UIViewAnimationOptionTransitionNone, [] {}, [](bool) {})) {
        // Undoes the step above, so after a failure the old screen is still the parent's child and
        // the caller can rely on false meaning no change of screen.
        to->removeFromParentViewController();
        return false;
    }
    // A controller is told that it is leaving before it is removed; the old screen goes only after
    // the transition has been accepted.
    from->willMoveToParentViewController(nullptr);
    from->removeFromParentViewController();
    return true;
}

bool KLoginKit::prizePacksShowMark(const std::string& data) {
    Json::Value answer;
    if (!qz::json::parse(data, answer)) return false;  // unparsable: neither key present
    // The mark needs isview at 0 and a filled list: {"isview":0,"libao":[{}]} gives true, while
    // isview 1 or an empty libao gives false.
    if (qz::json::intValue(qz::json::member(answer, "isview")) != 0) return false;
    const Json::Value& packs = qz::json::member(answer, "libao");
    return packs.isArray() && packs.size() > 0;
}

void KLoginKit::checkPrizePacks(bool logsFailure) {
    KLog::debug("orvel--检查可领取的礼包");
    HttpManager::sendRequestWithType(
        25, {{"uid", KUser::shareInstance()->uid()}, {"p", "1"}},
        [logsFailure](const std::shared_ptr<const NSHTTPURLResponse>&, const std::optional<std::string>& data,
                      const std::shared_ptr<const NSError>& error) {
            auto& center = NSNotificationCenter::defaultCenter();
            if (error) {
                if (logsFailure) KLog::always("请求礼包数据失败");
                // A failed request hides the mark whether or not it is logged; the flag controls
                // just the log line.
                center.postNotificationName(kHideMarkNotification);
                return;
            }
            // No error but no body either: nothing is posted, so observers keep the state they
            // had.
            if (!data) return;
            center.postNotificationName(prizePacksShowMark(*data) ? kShowMarkNotification
                                                                  : kHideMarkNotification);
        });
}

void KLoginKit::sendLoginReports() {
    KLog::debug("orvel--请求统计登录");
    HttpManager::sendASynchronousSDKReportWithDictionary(
        {{"app_id", "-1"}, {"type", "2"}}, 14, "",
        [](const std::shared_ptr<const NSHTTPURLResponse>&, const std::optional<std::string>&,
           const std::shared_ptr<const NSError>& error) {
            KLog::debug("%s", error ? "请求统计登录失败" : "请求统计登录成功");
        });
    // Sent without looking at how the first report went; a failure of either one is logged and
    // changes nothing in the login.
    HttpManager::sendASynchronousSDKReportWithDictionary(
        {{"type", "2"}}, 15, "",
        [](const std::shared_ptr<const NSHTTPURLResponse>&, const std::optional<std::string>&,
           const std::shared_ptr<const NSError>& error) {
            KLog::debug("%s", error ? "请求统计登录窗口关闭失败" : "请求统计登录窗口关闭成功");
        });
}

void KLoginKit::loginCallBack(const std::shared_ptr<UIViewController>& screen) {
    auto user = KUser::shareInstance();
    QqqPlatformCallbackResult result;
    result.result = QqqPlatformCallbackResult::Success;
    // The host gets the old uid here, not the uid that checkPrizePacks sends, so the two must not
    // be mixed up.
    result.userId = user->oldUid();
    result.userName = "";
    result.timeStamp = user->timestamp();
    result.sign = user->sign();
    auto platform = QqqPlatform::sharedInstance();
    // The callback is optional in two ways: there may be no delegate, or one whose loginCallBack
    // is unset. The steps below run in both cases.
    if (auto delegate = platform->delegate(); delegate && delegate->loginCallBack)
        delegate->loginCallBack(result);
    platform->showAssistiveTouch();
    // A null screen is allowed and means there is nothing to take down.
    if (!screen) return;
    // Asking an unloaded controller for its view would load it merely to remove it.
    if (screen->isViewLoaded()) screen->view()->removeFromSuperview();
    screen->removeFromParentViewController();
}
