/*
 * Builds the password recovery form on the base view's panel and reports its button presses to a
 * weakly held delegate. The constructor creates and places the controls, and create then connects
 * fields and buttons, which needs a view already owned by a shared pointer. The form does no
 * checking or sending itself: the delegate tells buttons apart by tag, reads the current texts
 * through the getters and starts the countdown through codeButton. Edits in the three fields pass
 * through one shared text filter.
 */
#include "orvel/Class/View/Login/KForgetPasswordView.h"

#include "orvel/Class/Public/KTextFilter.h"
#include "orvel/Class/Public/PublicKit.h"
#include "orvel/Class/View/Login/KLoginKit.h"

namespace {

// Panel coordinates, not screen coordinates, so they hold in each orientation. The code box ends
// at 15 + 138 = 153, which leaves 10 before the code button at 163.
const CGRect kAccountBox = CGRectMake(15, 55, 253, 42);
const CGRect kPhoneBox = CGRectMake(15, 105, 253, 42);
const CGRect kCodeBox = CGRectMake(15, 155, 138, 42);
const CGRect kCodeButton = CGRectMake(163, 158, 103, 35);
const CGRect kCancelButton = CGRectMake(15, 210, 120, 35);
const CGRect kConfirmButton = CGRectMake(150, 210, 120, 35);
constexpr double kServiceWidth = 83, kServiceHeight = 23;

// Keeps the left 7 points of the image unstretched, so one small picture fits buttons of different
// widths. A missing image gives null, which is handed on as the background.
std::shared_ptr<UIImage> stretched(const char* name) {
    auto image = PublicKit::setLocaImage(name);
    return image ? image->stretchableImageWithLeftCapWidth(7, 0) : nullptr;
}

}  // namespace

std::shared_ptr<KForgetPasswordView> KForgetPasswordView::create() {
    auto view = std::make_shared<KForgetPasswordView>();
    // textFieldDelegate calls shared_from_this, which throws while the constructor is still
    // running. That is why the boxes are built with an empty delegate and get the real one here;
    // without it neither the text filter nor the keyboard handling would hear from the fields.
    for (const auto& field : {view->nameTextField_, view->phoneTextField_, view->codeTextField_})
        field->setDelegate(view->textFieldDelegate());
    for (const std::shared_ptr<UIButton>& button :
         {std::static_pointer_cast<UIButton>(view->codeButton_), view->cancelButton_, view->confirmButton_,
          view->serviceButton_})
        button->addTarget(view, &KForgetPasswordView::buttonClicked, UIControlEventTouchUpInside);
    return view;
}

KForgetPasswordView::KForgetPasswordView() : KLoginBaseView(CGRectZero) {
    auto account = KLoginKit::inputBox(kAccountBox, "帐号", "请输入帐号", 160, {});
    userNameImageView_ = account.box;
    nameTextField_ = account.field;
    mainView()->addSubview(userNameImageView_);

    auto phone = KLoginKit::inputBox(kPhoneBox, "手机", "请输入手机号码", 160, {});
    phoneNumberImageView_ = phone.box;
    phoneTextField_ = phone.field;
    phoneTextField_->setKeyboardType(UIKeyboardTypeNumbersAndPunctuation);
    mainView()->addSubview(phoneNumberImageView_);

    auto code = KLoginKit::inputBox(kCodeBox, "验证码", "", 60, {});
    codeImageView_ = code.box;
    codeTextField_ = code.field;
    // The three-character caption needs more room than the 34 points inputBox gives. Label and
    // field move to 9 to 69 and 70 to 130, inside the box's width of 138.
    code.label->setFrame(CGRectMake(9, 13, 60, 16));
    codeTextField_->setFrame(CGRectMake(70, 6, 60, 30));
    codeTextField_->setClearButtonMode(UITextFieldViewModeNever);
    codeTextField_->setKeyboardType(UIKeyboardTypeNumbersAndPunctuation);
    mainView()->addSubview(codeImageView_);

    codeButton_ = QxTimerButton::initWithFrame(kCodeButton);
    // Replaces the button's own default of 30; it takes effect at the next startCount, not in a
    // count already running.
    codeButton_->setCount(kCodeCount);
    codeButton_->setTag(CodeTag);
    codeButton_->setTitle("获取验证码", UIControlStateNormal);
    codeButton_->setTitle("", UIControlStateDisabled);
    codeButton_->setTitleColor(UIColor::grayColor(), UIControlStateNormal);
    codeButton_->setTitleColor(UIColor::grayColor(), UIControlStateHighlighted);
    codeButton_->setBackgroundImage(stretched("qqq_captcha_btn_off"), UIControlStateNormal);
    codeButton_->setBackgroundImage(stretched("qqq_captcha_btn_on"), UIControlStateHighlighted);
    mainView()->addSubview(codeButton_);

    cancelButton_ = KLoginKit::button("返回");
    KLoginKit::setGrayStyle(*cancelButton_);
    cancelButton_->setTag(CancelTag);
    mainView()->addSubview(cancelButton_);

    confirmButton_ = KLoginKit::button("确定");
    KLoginKit::setOrangeStyle(*confirmButton_);
    confirmButton_->setTag(ConfirmTag);
    mainView()->addSubview(confirmButton_);

    // Placed once from the panel's size as made (284 x 275 with the bundle's panel image).
    const CGSize panel = mainView()->frame().size;
    // With a 284 x 275 panel this is x = 201, y = 252, so the button touches the panel's right and
    // bottom edges.
    serviceFrame_ = CGRectMake(panel.width - kServiceWidth, panel.height - kServiceHeight, kServiceWidth,
                               kServiceHeight);
    serviceButton_ = KLoginKit::button("");
    serviceButton_->setTag(ServiceTag);
    serviceButton_->setBackgroundImage(stretched("qqq_kefu_btn_off"), UIControlStateNormal);
    serviceButton_->setBackgroundImage(stretched("qqq_kefu_btn_on"), UIControlStateHighlighted);
    serviceButton_->setFrame(serviceFrame_);
    mainView()->addSubview(serviceButton_);
    userNameImageView_->setName("userNameImageView");
    nameTextField_->setName("nameTextField");
    phoneNumberImageView_->setName("phoneNumberImageView");
    phoneTextField_->setName("phoneTextField");
    codeImageView_->setName("codeImageView");
    codeTextField_->setName("codeTextField");
    codeButton_->setName("codeButton");
    cancelButton_->setName("cancelButton");
    confirmButton_->setName("confirmButton");
    serviceButton_->setName("serviceButton");
}

void KForgetPasswordView::buttonClicked(UIButton& button) {
    // The code button's press is only reported too: the countdown does not begin here, so the
    // delegate decides whether a press leads to one.
    if (auto d = delegate()) d->buttonClicked(*this, button);
}

void KForgetPasswordView::setUserName(const std::string& userName) {
    // The stored name and the field part ways once the user types: userName keeps the value set
    // here, while currentUserNameText returns what the field holds now.
    userName_ = userName;
    nameTextField_->setText(userName);
}

void KForgetPasswordView::layoutSubviews() {
    // The base call centres the panel first; the frames below are relative to it and need no
    // screen size. The service button is left alone, as its place depends only on the panel's
    // fixed size.
    KLoginBaseView::layoutSubviews();
    userNameImageView_->setFrame(kAccountBox);
    phoneNumberImageView_->setFrame(kPhoneBox);
    codeImageView_->setFrame(kCodeBox);
    codeButton_->setFrame(kCodeButton);
    cancelButton_->setFrame(kCancelButton);
    confirmButton_->setFrame(kConfirmButton);
}

bool KForgetPasswordView::shouldChangeCharactersInRange(UITextField&, NSRange, const std::string& replacement) {
    // Judges just the inserted text, whichever field or range is edited, so account, phone and
    // code follow the same rule.
    return KTextFilter::allowsEdit(replacement);
}
