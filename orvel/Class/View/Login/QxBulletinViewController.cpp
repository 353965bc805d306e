/*
 * Shows one text screen for several purposes, where the type decides whether there is a back
 * button and what pressing it leads to. Type and content must be set before the screen appears, as
 * they are applied at that moment.
 */
#include "orvel/Class/View/Login/QxBulletinViewController.h"

#include "orvel/Class/API/QqqPlatform.h"
#include "orvel/Class/View/Login/KLoginKit.h"
#include "orvel/Class/View/Login/QxForgetPasswordViewController.h"
#include "orvel/Class/View/Login/QxRegisterViewController.h"
#include "runtime/foundation/NSNotificationCenter.h"

void QxBulletinViewController::loadView() {
    bulletinView_ = KBulletinView::create();
    bulletinView_->setDelegate(std::static_pointer_cast<QxBulletinViewController>(shared_from_this()));
    setView(bulletinView_);
}

std::shared_ptr<KBulletinView> QxBulletinViewController::bulletinView() {
    // Asking for the view makes loadView() run if it hasn't yet, so the pointer returned is set.
    view();
    return bulletinView_;
}

void QxBulletinViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    bulletinView_->setHidesBackButton(type_ == Maintenance);
    if (!content_.empty()) bulletinView_->setText(content_);
}

void QxBulletinViewController::buttonClicked(KBulletinView&, UIButton&) {
    auto self = shared_from_this();
    switch (type_) {
        case Agreement:
            KLoginKit::move(self, std::make_shared<QxRegisterViewController>());
            break;
        case InitNotice:
            completeInitialisation();
            break;
        case CustomerService:
            KLoginKit::move(self, std::make_shared<QxForgetPasswordViewController>());
            break;
        // Maintenance and unknown types, including the initial 0, leave the screen in place.
        default:
            break;
    }
}

// The game's callback runs first, then the notification is posted, and only then is the screen
// removed, so listeners run while it is still in the hierarchy.
void QxBulletinViewController::completeInitialisation() {
    auto self = shared_from_this();  // the parent may be the last owner
    // The callback is optional; the notification below is posted either way.
    if (auto delegate = QqqPlatform::sharedInstance()->delegate(); delegate && delegate->initCallBack) {
        QqqPlatformCallbackResult result;
        result.result = QqqPlatformCallbackResult::Success;
        delegate->initCallBack(result);
    }
    Json::Value info(Json::objectValue);
    info["result"] = "success";
    NSNotificationCenter::defaultCenter().postNotificationName(kInitSucceededNotification, {}, info);
    view()->removeFromSuperview();
    removeFromParentViewController();
}
