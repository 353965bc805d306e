/*
 * Fills the payment screen when its view loads: two centred labels at fixed heights, the lower one
 * showing the order number given to the constructor.
 */
#include "runtime/providers/UnionPayCardScreen.h"

#include "runtime/uikit/UIColor.h"
#include "runtime/uikit/UIFont.h"
#include "runtime/uikit/UILabel.h"

void UnionPayCardScreen::viewDidLoad() {
    auto v = view();
    v->setName("unionPayCardScreen");
    v->setBackgroundColor(UIColor::whiteColor());
    // The width is read once, at load; the flexible-width masks below let both labels follow later
    // size changes, such as a rotation.
    const double width = v->bounds().size.width;
    auto title = std::make_shared<UILabel>(CGRectMake(0, 40, width, 30));
    title->setText("银行卡支付");
    title->setFont(UIFont::systemFontOfSize(20));
    title->setTextAlignment(NSTextAlignmentCenter);
    title->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    v->addSubview(title);
    auto number = std::make_shared<UILabel>(CGRectMake(0, 80, width, 24));
    number->setName("unionPayOrderNumber");
    number->setText("订单号：" + orderNumber_);
    number->setFont(UIFont::systemFontOfSize(14));
    number->setTextAlignment(NSTextAlignmentCenter);
    number->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    v->addSubview(number);
}
