/*
 * Builds the login panel from fixed rectangles and changes what it shows on request. Construction
 * takes two steps: the constructor makes a bare view, and initWithFrame() then has wire() create
 * the controls and connect them, which needs a shared pointer to the view. Button presses run
 * through one handler to a weakly held delegate, and results come back through the setters for the
 * list, the check image, the texts and the button colours. The height of the account list is the
 * one piece of display state stored here, so that a layout pass can restore it.
 */
#include "orvel/Class/View/Login/KLoginView.h"

#include "orvel/Class/Public/PublicKit.h"
#include "orvel/Class/View/Login/KLoginKit.h"
#include "runtime/uikit/UIFont.h"

namespace {

constexpr CGRect kUserNameBox{{15, 60}, {253, 42}};
constexpr CGRect kPasswordBox{{15, 110}, {253, 42}};
// The account field is 43 points narrower than the password field because its box also holds the
// pull-down button.
constexpr double kUserNameFieldWidth = 160;
constexpr double kPasswordFieldWidth = 203;
// In the account box's own coordinates, not the panel's: the button ends at x 248 of 253 and y 40
// of 42, so it stays inside its parent.
constexpr CGRect kPullDown{{210, 2}, {38, 38}};
constexpr CGRect kRemember{{15, 160}, {86, 18}};
constexpr CGRect kForgetPassword{{196, 160}, {76, 18}};
constexpr CGRect kRegister{{15, 210}, {120, 35}};
constexpr CGRect kLogin{{150, 210}, {120, 35}};
// The two links are 18 points high: a 16-point title would be cut at its foot.
constexpr double kLinkFontSize = 14;

}  // namespace

// Leaves every control pointer null until wire() has run. The setters use those pointers
// unchecked, so a view made with this constructor alone must not be given any state.
KLoginView::KLoginView(const CGRect& frame) : KLoginBaseView(frame) {}

// wire() can't be part of the constructor: shared_from_this() works only once make_shared has
// handed the object to its owner.
std::shared_ptr<KLoginView> KLoginView::initWithFrame(const CGRect& frame) {
    auto view = std::make_shared<KLoginView>(frame);
    view->wire();
    return view;
}

// Meant to run once per view. A second run would add a second set of controls to the panel, while
// the members would point only to the new ones.
void KLoginView::wire() {
    auto self = std::static_pointer_cast<KLoginView>(shared_from_this());
    auto panel = mainView();

    auto account =
        KLoginKit::inputBox(kUserNameBox, "帐号", "请输入帐号", kUserNameFieldWidth, textFieldDelegate());
    userNameImageView_ = account.box;
    userNameTextField_ = account.field;
    userNameTextField_->setName("userNameTextField");
    panel->addSubview(userNameImageView_);

    openUserListButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    openUserListButton_->setName("openUserListButton");
    openUserListButton_->setTag(PullDownTag);
    openUserListButton_->setFrame(kPullDown);
    openUserListButton_->setImage(PublicKit::setLocaImage("qqq_pulldown"), UIControlStateNormal);
    openUserListButton_->imageView();  // the arrow turns as a view of its own
    // A child of the account box rather than of the panel, so it moves with the box and
    // layoutSubviews() needs no frame for it.
    userNameImageView_->addSubview(openUserListButton_);

    auto password =
        KLoginKit::inputBox(kPasswordBox, "密码", "请输入密码", kPasswordFieldWidth, textFieldDelegate());
    passwordImageView_ = password.box;
    passwordTextField_ = password.field;
    passwordTextField_->setName("passwordTextField");
    passwordTextField_->setSecureTextEntry(true);
    panel->addSubview(passwordImageView_);

    rememberPasswordButton_ = KLoginKit::button("记住密码");
    KLoginKit::setLinkStyle(*rememberPasswordButton_);
    rememberPasswordButton_->setName("rememberPasswordButton");
    rememberPasswordButton_->setTag(RememberTag);
    rememberPasswordButton_->setFrame(kRemember);
    // The check image at the button's left edge, the title after it. (Centred content with a right image
    // inset of 68 would put the image beside the panel, outside the button.)
    rememberPasswordButton_->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
    rememberPasswordButton_->setTitleEdgeInsets(UIEdgeInsets{0, 8, 0, 0});
    rememberPasswordButton_->titleLabel().setFont(UIFont::systemFontOfSize(kLinkFontSize));
    // The box starts out checked. This sets the picture only, so whoever acts on the choice has to
    // keep a matching flag.
    setChecksRememberButton(true);
    panel->addSubview(rememberPasswordButton_);

    forgetPasswordButton_ = KLoginKit::button("忘记密码");
    KLoginKit::setLinkStyle(*forgetPasswordButton_);
    forgetPasswordButton_->setName("forgetPasswordButton");
    forgetPasswordButton_->setTag(ForgetPasswordTag);
    forgetPasswordButton_->setFrame(kForgetPassword);
    forgetPasswordButton_->titleLabel().setFont(UIFont::systemFontOfSize(kLinkFontSize));
    panel->addSubview(forgetPasswordButton_);

    registerButton_ = KLoginKit::button("一键注册");
    registerButton_->setName("registerButton");
    registerButton_->setTag(RegisterTag);
    registerButton_->setFrame(kRegister);
    panel->addSubview(registerButton_);

    loginButton_ = KLoginKit::button("快速登录");
    loginButton_->setName("loginButton");
    loginButton_->setTag(LoginTag);
    loginButton_->setFrame(kLogin);
    panel->addSubview(loginButton_);
    // Styles both lower buttons, so it has to come after the two have been created.
    setLoginHilighted(false);

    // After the password box, so that the open list covers it.
    userListTableView_ = std::make_shared<UITableView>(userListFrame(0));
    // Made with height 0, that is closed, which agrees with the initial userListHeight_.
    userListTableView_->setName("userListTableView");
    userListTableView_->setBackgroundColor(UIColor::whiteColor());
    userListTableView_->layer().setBorderWidth(1);
    userListTableView_->layer().setBorderColor(UIColor(91 / 255.0, 91 / 255.0, 91 / 255.0, 1));
    userListTableView_->layer().setCornerRadius(5);
    userListTableView_->setRowHeight(40);
    panel->addSubview(userListTableView_);

    for (const auto& button :
         {rememberPasswordButton_, forgetPasswordButton_, openUserListButton_, registerButton_, loginButton_})
        button->addTarget(self, &KLoginView::buttonClicked, UIControlEventTouchUpInside);
    setNeedsLayout();
}

// The top edge is fixed and only the height varies. The account box ends at 60 + 42 = 102, so the
// list starts at y 100 and overlaps the box by 2 points; with a height of 80 it reaches y 180,
// across the password box at 110 to 152.
CGRect KLoginView::userListFrame(double height) const {
    return CGRectMake(kUserNameBox.origin.x, CGRectGetMaxY(kUserNameBox) - 2, kUserNameBox.size.width,
                      height);
}

void KLoginView::layoutSubviews() {
    KLoginBaseView::layoutSubviews();
    // A layout pass may come before wire() has made the controls; the lines below would then
    // dereference null pointers.
    if (!userNameImageView_) return;
    userNameImageView_->setFrame(kUserNameBox);
    passwordImageView_->setFrame(kPasswordBox);
    rememberPasswordButton_->setFrame(kRemember);
    forgetPasswordButton_->setFrame(kForgetPassword);
    forgetPasswordButton_->titleLabel().setFont(UIFont::systemFontOfSize(kLinkFontSize));
    registerButton_->setFrame(kRegister);
    loginButton_->setFrame(kLogin);
    // The list keeps the height the last open or close gave it, so that the arrow and the list agree.
    userListTableView_->setFrame(userListFrame(userListHeight_));
}

void KLoginView::buttonClicked(UIButton& button) {
    // lock() gives a strong pointer that keeps the delegate alive for the whole call, even if the
    // press makes its other owners let go. Without a delegate the press is dropped.
    if (auto d = delegate()) d->buttonClicked(*this, button);
}

void KLoginView::setOpensUserList(bool opens, double height) {
    // Closing ignores the height passed in, and a negative height counts as 0: (true, 120) gives
    // 120, (false, 120) and (true, -5) give 0. It is stored before the animation starts, so a
    // layout pass in the meantime already uses the final height.
    userListHeight_ = opens ? (height < 0 ? 0 : height) : 0;
    auto arrow = openUserListButton_->imageView();
    auto table = userListTableView_;
    const double listHeight = userListHeight_;
    // The block holds the arrow and the table by shared pointer and the height by value, so it
    // doesn't depend on this view still existing when it runs. The turn of -3.14 is about half a
    // circle.
    UIView::animateWithDuration(kUserListOpenDuration, [arrow, table, opens, listHeight] {
        arrow->setTransform(opens ? CGAffineTransformMakeRotation(kPullDownTurn) : CGAffineTransformIdentity);
        CGRect frame = table->frame();
        frame.size.height = listHeight;
        table->setFrame(frame);
    });
}

// Swaps the image for the normal state and stores nothing; the checked state can't be read back
// from this view.
void KLoginView::setChecksRememberButton(bool checked) {
    rememberPasswordButton_->setImage(PublicKit::setLocaImage(checked ? "qqq_check_true" : "qqq_check_false"),
                                      UIControlStateNormal);
}

// Overwrites both fields, so an empty password clears whatever was typed before.
void KLoginView::fillTextfieldWithUserName(const std::string& userName, const std::string& password) {
    userNameTextField_->setText(userName);
    passwordTextField_->setText(password);
}

// Sets both buttons each time, so exactly one of them is orange whatever the state before.
void KLoginView::setLoginHilighted(bool hilighted) {
    if (hilighted) {
        KLoginKit::setOrangeStyle(*registerButton_);
        KLoginKit::setGrayStyle(*loginButton_);
    } else {
        KLoginKit::setGrayStyle(*registerButton_);
        KLoginKit::setOrangeStyle(*loginButton_);
    }
}

bool KLoginView::shouldChangeCharactersInRange(UITextField& textField, NSRange,
                                               const std::string& replacement) {
    // The whole replacement is refused if it contains the character anywhere: pasting "ab|c" into
    // the password field changes nothing. A deletion has an empty replacement and passes, and
    // edits in the account field are not checked.
    return &textField != passwordTextField_.get() || replacement.find('|') == std::string::npos;
}
