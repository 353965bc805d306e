/*
 * Builds the new-password panel in the constructor; create() then connects the field and the
 * button, which takes an owned object. A press goes to the delegate, which reads the typed text
 * back from the view.
 */
#include "orvel/Class/View/Login/KResetPasswordView.h"

#include "orvel/Class/Public/KTextFilter.h"
#include "orvel/Class/View/Login/KLoginKit.h"

std::shared_ptr<KResetPasswordView> KResetPasswordView::create() {
    auto view = std::make_shared<KResetPasswordView>();
    view->passwordTextField_->setDelegate(view->textFieldDelegate());
    view->confirmButton_->addTarget(view, &KResetPasswordView::confirmBtnAction, UIControlEventTouchUpInside);
    return view;
}

KResetPasswordView::KResetPasswordView() : KLoginBaseView(CGRectZero) {
    auto box = KLoginKit::inputBox(CGRectMake(15, 100, 253, 42), "新密码", "请输入新密码", 160, {});
    passwordImageView_ = box.box;
    passwordTextField_ = box.field;
    // Replaces the frames that inputBox() chose. The label covers x 9 to 69 and the field 70 to
    // 230, so the longer label doesn't run into the text and both fit the 253-point box.
    box.label->setFrame(CGRectMake(9, 13, 60, 16));
    passwordTextField_->setFrame(CGRectMake(70, 6, 160, 30));
    passwordTextField_->setSecureTextEntry(true);
    mainView()->addSubview(passwordImageView_);

    // Centred once from the panel's width as made.
    const double width = mainView()->frame().size.width;
    confirmButton_ = KLoginKit::button("确定");
    KLoginKit::setOrangeStyle(*confirmButton_);
    confirmButton_->setTag(ConfirmTag);
    // Half of the space left beside the 120-point button goes on each side: a panel 300 wide would
    // give x 90.
    confirmButton_->setFrame(CGRectMake((width - 120) / 2, 210, 120, 35));
    mainView()->addSubview(confirmButton_);
    passwordImageView_->setName("passwordImageView");
    passwordTextField_->setName("passwordTextField");
    confirmButton_->setName("confirmButton");
}

// Without a living delegate the press is ignored.
void KResetPasswordView::confirmBtnAction(UIButton& button) {
    if (auto d = delegate()) d->buttonClicked(*this, button);
}

bool KResetPasswordView::shouldChangeCharactersInRange(UITextField&, NSRange, const std::string& replacement) {
    return KTextFilter::allowsOneByteEdit(replacement);
}
