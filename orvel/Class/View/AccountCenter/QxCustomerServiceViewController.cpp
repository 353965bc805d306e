/*
 * Builds a light grey page with one text field once the base class has loaded the view; the
 * field's stretchable background is set only when its image is found.
 */
#include "orvel/Class/View/AccountCenter/QxCustomerServiceViewController.h"

#include "orvel/Class/Public/PublicKit.h"

void QxCustomerServiceViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor(241 / 255.0, 242 / 255.0, 246 / 255.0, 1));
    questionField_ = std::make_shared<UITextField>(CGRectMake(10, 25, 200, 45));
    questionField_->setName("questionField");
    if (auto image = PublicKit::setLocaImage("qqq_input"))
        questionField_->setBackground(image->stretchableImageWithLeftCapWidth(5, 5));
    view()->addSubview(questionField_);
}
