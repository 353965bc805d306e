/*
 * Lays out the registration panel in its constructor and connects it in create(), because the
 * controls can only be given a reference to the view once a shared pointer owns it. Presses are
 * passed on to the delegate with the button, and edits in either field go through the shared text
 * filter. The agreement state exists here only as a picture, so the delegate's side has to
 * remember it.
 */
#include "orvel/Class/View/Login/KRegisterView.h"

#include "orvel/Class/Public/KTextFilter.h"
#include "orvel/Class/Public/PublicKit.h"
#include "orvel/Class/View/Login/KLoginKit.h"
#include "runtime/uikit/UIFont.h"

// The constructor passes an empty delegate to the input boxes; this is where the fields get the
// real one. A view built without create() shows the same controls but reports no presses and
// filters no input.
std::shared_ptr<KRegisterView> KRegisterView::create() {
    auto view = std::make_shared<KRegisterView>();
    for (const auto& field : {view->userNameTextField_, view->passwordTextField_})
        field->setDelegate(view->textFieldDelegate());
    for (const auto& button :
         {view->agreementButton_, view->agreementContentButton_, view->cancelButton_, view->confirmButton_})
        button->addTarget(view, &KRegisterView::buttonClicked, UIControlEventTouchUpInside);
    return view;
}

KRegisterView::KRegisterView() : KLoginBaseView(CGRectZero) {
    auto account = KLoginKit::inputBox(CGRectMake(15, 60, 253, 42), "帐号", "请输入帐号", 203, {});
    userNameImageView_ = account.box;
    userNameTextField_ = account.field;
    mainView()->addSubview(userNameImageView_);

    // Not secure: the player must be able to note the generated password.
    auto password = KLoginKit::inputBox(CGRectMake(15, 110, 253, 42), "密码", "请输入密码", 203, {});
    passwordImageView_ = password.box;
    passwordTextField_ = password.field;
    mainView()->addSubview(passwordImageView_);

    agreementButton_ = KLoginKit::button("");
    agreementButton_->setTag(AgreementTag);
    // The check box spans x 15 to 33 and the link starts at 33, so the two touch without
    // overlapping and each press has one clear target.
    agreementButton_->setFrame(CGRectMake(15, 160, 18, 18));
    mainView()->addSubview(agreementButton_);

    agreementContentButton_ = KLoginKit::button("同意Xv玩网络服务协议");
    KLoginKit::setLinkStyle(*agreementContentButton_);
    // The only title on 18 points of height: a size under the others' 16 keeps it whole.
    agreementContentButton_->titleLabel().setFont(UIFont::systemFontOfSize(14));
    agreementContentButton_->setTag(AgreementContentTag);
    agreementContentButton_->setFrame(CGRectMake(33, 160, 180, 18));
    mainView()->addSubview(agreementContentButton_);

    cancelButton_ = KLoginKit::button("返回登录");
    KLoginKit::setGrayStyle(*cancelButton_);
    cancelButton_->setTag(CancelTag);
    cancelButton_->setFrame(CGRectMake(15, 210, 120, 35));
    mainView()->addSubview(cancelButton_);

    confirmButton_ = KLoginKit::button("确定注册");
    KLoginKit::setOrangeStyle(*confirmButton_);
    confirmButton_->setTag(ConfirmTag);
    confirmButton_->setFrame(CGRectMake(150, 210, 120, 35));
    mainView()->addSubview(confirmButton_);

    // Starts as agreed. It sets an image on agreementButton_, so it can't move above that button's
    // creation.
    setAgreement(true);
    userNameImageView_->setName("userNameImageView");
    userNameTextField_->setName("userNameTextField");
    passwordImageView_->setName("passwordImageView");
    passwordTextField_->setName("passwordTextField");
    agreementButton_->setName("agreementButton");
    agreementContentButton_->setName("agreementContentButton");
    cancelButton_->setName("cancelButton");
    confirmButton_->setName("confirmButton");
}

void KRegisterView::buttonClicked(UIButton& button) {
    // The strong pointer from delegate() lasts for the whole call; with no delegate the press has
    // no effect.
    if (auto d = delegate()) d->buttonClicked(*this, button);
}

void KRegisterView::setAgreement(bool agreed) {
    agreementButton_->setImage(PublicKit::setLocaImage(agreed ? "qqq_check_true" : "qqq_check_false"));
}

// Replaces the contents of both fields, including anything the player has typed.
void KRegisterView::fillTextfieldWithUserName(const std::string& userName, const std::string& password) {
    userNameTextField_->setText(userName);
    passwordTextField_->setText(password);
}

// Neither the field nor the range is looked at: one rule holds for both fields and depends on the
// inserted text alone.
bool KRegisterView::shouldChangeCharactersInRange(UITextField&, NSRange, const std::string& replacement) {
    return KTextFilter::allowsOneByteEdit(replacement);
}
