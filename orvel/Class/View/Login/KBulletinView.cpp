/*
 * Lays out a scrolling text panel and a confirm button on the base view's panel and passes the
 * button's press on to a weakly held delegate. Instances should come from create, because the
 * constructor builds the controls but does not connect the button. The text starts as the
 * agreement and can be swapped at any time; layout recentres both controls whenever it runs.
 */
#include "orvel/Class/View/Login/KBulletinView.h"

#include "orvel/Class/Public/PublicKit.h"
#include "orvel/Class/View/Login/KLoginKit.h"
#include "runtime/uikit/UIFont.h"

namespace {

// In panel points: the text ends at 55 + 165 = 220, which leaves 10 above the button, and the
// button ends at 265 of the panel's 275.
constexpr double kTextWidth = 260, kTextHeight = 165, kTextTop = 55;
constexpr double kButtonWidth = 120, kButtonHeight = 35, kButtonTop = 230;

}  // namespace

const char* const KBulletinView::kAgreementText =
    "Xv玩网络游戏用户服务协议\n\n"
    "一、总则\n"
    "欢迎使用Xv玩网络游戏服务。您注册帐号或登录游戏，即表示您已阅读并同意本协议的全部内容。\n\n"
    "二、帐号\n"
    "您应妥善保管帐号和密码，不得将帐号转让、出借或出售给他人。因您保管不善造成的损失由您自行承担。"
    "如发现帐号被他人使用，请及时联系客服。\n\n"
    "三、用户行为\n"
    "您在游戏中应遵守法律法规和游戏规则，不得利用程序漏洞、外挂或其他不正当手段获取利益，"
    "不得发布违法、骚扰或侵害他人权益的信息。\n\n"
    "四、虚拟物品与充值\n"
    "游戏内虚拟物品的使用权归帐号持有人所有。充值成功后，除法律另有规定外，不予退还。\n\n"
    "五、服务变更与中止\n"
    "平台可因维护、升级或其他必要原因暂停部分或全部服务，并将尽可能提前公告。\n\n"
    "六、个人信息\n"
    "平台仅为提供服务所需收集和使用您的信息，并采取合理措施保护其安全。\n\n"
    "七、其他\n"
    "本协议的解释和修改权归平台所有。如有疑问，请联系客服。";

std::shared_ptr<KBulletinView> KBulletinView::create() {
    auto view = std::make_shared<KBulletinView>();
    // The target is the shared pointer to the finished view, which does not exist yet while the
    // constructor runs. A view made directly shows its button, but a press reaches nobody.
    view->backButton_->addTarget(view, &KBulletinView::buttonClicked, UIControlEventTouchUpInside);
    return view;
}

KBulletinView::KBulletinView() : KLoginBaseView(CGRectZero) {
    textView_ = std::make_shared<UITextView>(CGRectMake(12, kTextTop, kTextWidth, kTextHeight));
    textView_->setEditable(false);
    textView_->setTextColor(UIColor::whiteColor());
    textView_->setBackgroundColor(UIColor(50 / 255.0, 50 / 255.0, 50 / 255.0, 1));
    textView_->setFont(UIFont::systemFontOfSize(14));
    textView_->setText(kAgreementText);
    mainView()->addSubview(textView_);

    backButton_ = KLoginKit::button("确定");
    backButton_->setTag(ConfirmTag);
    backButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    backButton_->setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
    // A missing image leaves this state without a background; the button still works with its
    // title alone.
    if (auto off = PublicKit::setLocaImage("qqq_gray_off"))
        backButton_->setBackgroundImage(off->stretchableImageWithLeftCapWidth(7, 0), UIControlStateNormal);
    if (auto on = PublicKit::setLocaImage("qqq_gray_on"))
        backButton_->setBackgroundImage(on->stretchableImageWithLeftCapWidth(7, 0), UIControlStateHighlighted);
    // 82 is (284 - 120) / 2, the same centred place that layoutSubviews works out later from the
    // panel's width.
    backButton_->setFrame(CGRectMake(82, kButtonTop, kButtonWidth, kButtonHeight));
    mainView()->addSubview(backButton_);
    textView_->setName("textView");
    backButton_->setName("backButton");
}

void KBulletinView::buttonClicked(UIButton& button) {
    // Locking keeps the delegate alive for the length of the call; with no delegate, or one
    // already destroyed, the press is dropped.
    if (auto d = delegate()) d->buttonClicked(*this, button);
}

void KBulletinView::setText(const std::string& text) { textView_->setText(text); }

void KBulletinView::setHidesBackButton(bool hides) { backButton_->setHidden(hides); }

void KBulletinView::layoutSubviews() {
    KLoginBaseView::layoutSubviews();
    const double width = mainView()->frame().size.width;
    textView_->setFrame(CGRectMake((width - kTextWidth) / 2, kTextTop, kTextWidth, kTextHeight));
    backButton_->setFrame(CGRectMake((width - kButtonWidth) / 2, kButtonTop, kButtonWidth, kButtonHeight));
}
