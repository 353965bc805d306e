/*
 * Lets the player pick or type a recharge amount in whole yuan and hands it on to the payment way
 * screen. A preset button only fills the text field, so typed and preset amounts take the same
 * path through confirmButtonClicked, which parses the text, checks it against what an order can
 * carry and stores it in KGameData before pushing. While the field is edited, a tap recogniser on
 * the view closes the keyboard and, except on a tablet, the view is shifted up. The end of editing
 * undoes both, whichever way it came about.
 */
#include "orvel/Class/View/Pay/QxPaymentAmountViewController.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "orvel/Class/Model/KGameData.h"
#include "orvel/Class/Public/PublicKit.h"
#include "orvel/Class/View/Common/QxNavigationViewController.h"
#include "orvel/Class/View/Pay/QxPaymentHeader.h"
#include "orvel/Class/View/Pay/QxPaymentWayViewController.h"
#include "orvel/Class/View/Pay/QxRechargeOrder.h"
#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UIImage.h"
#include "runtime/uikit/UIImageView.h"
#include "runtime/uikit/UILabel.h"
#include "runtime/uikit/UIScreen.h"
#include "runtime/uikit/UIScrollView.h"
#include "runtime/uikit/UITapGestureRecognizer.h"
#include "runtime/uikit/UITextField.h"

namespace {

constexpr double kKeyboardShift = 44;

// Loads a local image and makes its middle stretchable, keeping the given number of points at the
// left and top edges unscaled. A missing image gives null, which callers pass on as the
// background.
std::shared_ptr<UIImage> stretched(const char* name, int caps) {
    auto image = PublicKit::setLocaImage(name);
    return image ? image->stretchableImageWithLeftCapWidth(caps, caps) : nullptr;
}

// The integer the text starts with; none for a text that does not start with one or holds more than a
// long long.
std::optional<long long> leadingInteger(const std::string& text) {
    // strtoll reports overflow only through errno and does not clear it on success, so an ERANGE
    // left by an earlier call would make a good amount look too large.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str()) return 0;
    if (errno == ERANGE) return std::nullopt;
    return value;
}

}  // namespace

// Only the first inserted character is looked at. That covers digits typed one by one, but a
// pasted "12.5" passes whole at any position that takes a "1", and confirmButtonClicked later
// reads just the leading 12 from it.
bool QxPaymentAmountViewController::acceptsChange(NSRange range, const std::string& replacement) {
    if (replacement.empty()) return true;
    const char first = replacement[0];
    // At location 0 the new text becomes the first digit, so "0" is refused there even in front of
    // existing digits; at location 1 it passes, as in "10".
    if (range.location == 0) return first >= '1' && first <= '9';
    return first >= '0' && first <= '9';
}

void QxPaymentAmountViewController::loadView() {
    setView(QxPaymentHeader::contentScrollView());
    // The frames count from the bar's bottom edge, not from under the bar.
    setEdgesForExtendedLayout(UIRectEdgeNone);
}

void QxPaymentAmountViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // Targets and delegates below need a shared pointer to this controller, so it must be owned by
    // a shared_ptr before its view loads.
    auto self = std::static_pointer_cast<QxPaymentAmountViewController>(shared_from_this());
    setTitle("充值金额");

    auto root = view();
    root->setBackgroundColor(PublicKit::colorWithHexValue(0xF1F2F6, 1));
    // The view loads at the screen's size as it reads now, landscape over the game; the stack stands upright.
    const CGSize size = root->bounds().size;
    // The shorter side is the upright width: a view that loads at 568 x 320 is laid out for 320
    // points.
    const double width = std::min(size.width, size.height);

    avatarView_ = QxPaymentHeader::avatarView();
    root->addSubview(avatarView_);
    greetingLabel_ = QxPaymentHeader::greetingLabel(CGRectMake(92, 30, 200, 20), customId_);
    root->addSubview(greetingLabel_);

    promptLabel_ = std::make_shared<UILabel>(CGRectMake(20, 90, 167, 21));
    promptLabel_->setName("amountPromptLabel");
    promptLabel_->setFont(UIFont::systemFontOfSize(14));
    promptLabel_->setTextColor(UIColor::blackColor());
    promptLabel_->setBackgroundColor(UIColor::clearColor());
    promptLabel_->setText("请选择金额 (单位：元)");
    root->addSubview(promptLabel_);

    amountPanel_ = std::make_shared<UIView>(CGRectMake(0, 121, width, 147));
    amountPanel_->setName("amountPanel");
    amountPanel_->setBackgroundColor(UIColor::whiteColor());
    amountPanel_->layer().setBorderWidth(1);
    amountPanel_->layer().setBorderColor(PublicKit::colorWithHexValue(0xEAEAEA, 1));
    root->addSubview(amountPanel_);

    // Both images are loaded once and shared by all the preset buttons.
    auto off = stretched("qqq_mon_btn_off", 5);
    auto on = stretched("qqq_mon_btn_on", 5);
    for (int i = 0; i < kPresetCount; ++i) {
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        const std::string title = std::to_string(kPresets[i]);
        button->setName("amountButton" + title);
        // Five buttons to a row, 59 points apart, with rows 38 points apart. Index 7 is column 2
        // of row 1, at x 20 + 118 = 138 and y 11 + 38 = 49. The fifth column ends at 256 + 56 =
        // 312, just inside a 320-point screen, so wider buttons or gaps would run off it.
        button->setFrame(CGRectMake(20 + (i % 5) * 59, 11 + (i / 5) * 38, 56, 30));
        // The title must stay a bare number: amountButtonClicked copies it into the field, where
        // it is parsed as the amount.
        button->setTitle(title);
        button->setTitleColor(UIColor::lightGrayColor());
        button->setTitleColor(UIColor::orangeColor(), UIControlStateHighlighted);
        button->setBackgroundImage(off, UIControlStateNormal);
        button->setBackgroundImage(on, UIControlStateHighlighted);
        button->addTarget(self, &QxPaymentAmountViewController::amountButtonClicked,
                          UIControlEventTouchUpInside);
        amountPanel_->addSubview(button);
        presetButtons_.push_back(button);
    }

    auto separator = std::make_shared<UIView>(CGRectMake(0, 96, width, 1));
    separator->setBackgroundColor(PublicKit::colorWithHexValue(0xE4E4E4, 1));
    amountPanel_->addSubview(separator);

    auto caption = std::make_shared<UILabel>(CGRectMake(20, 113, 68, 21));
    caption->setFont(UIFont::systemFontOfSize(16));
    caption->setTextColor(UIColor::blackColor());
    caption->setText("充值金额");
    amountPanel_->addSubview(caption);

    // The width leaves 10 points to the right edge: on 320 points the field is 195 wide and ends
    // at 310.
    amountField_ = std::make_shared<UITextField>(CGRectMake(115, 109, width - 125, 30));
    amountField_->setName("amountField");
    amountField_->setFont(UIFont::systemFontOfSize(16));
    amountField_->setContentVerticalAlignment(UIControlContentVerticalAlignmentCenter);
    amountField_->setTextColor(PublicKit::colorWithHexValue(0xFAC562, 1));
    amountField_->setPlaceholder("请输入金额");
    amountField_->setKeyboardType(UIKeyboardTypeNumberPad);
    amountField_->setDelegate(self);
    amountPanel_->addSubview(amountField_);

    tipsLabel_ = QxPaymentHeader::tipsLabel(CGRectMake(20, 375, 280, 45));
    root->addSubview(tipsLabel_);

    confirmButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    confirmButton_->setName("confirmButton");
    confirmButton_->setFrame(CGRectMake(20, 288, width - 40, 35));
    confirmButton_->setTitle("确 定");
    confirmButton_->setTitleColor(UIColor::whiteColor());
    confirmButton_->titleLabel().setFont(UIFont::systemFontOfSize(16));
    confirmButton_->setBackgroundImage(stretched("qqq_ok_btn_off", 7), UIControlStateNormal);
    confirmButton_->setBackgroundImage(stretched("qqq_ok_btn_on", 7), UIControlStateHighlighted);
    confirmButton_->addTarget(self, &QxPaymentAmountViewController::confirmButtonClicked,
                              UIControlEventTouchUpInside);
    root->addSubview(confirmButton_);
    // The cast relies on loadView having set a scroll view. The tips label is the lowest control,
    // ending at 375 + 45 = 420, so the content is 435 points high; a control added below it needs
    // this line changed too.
    std::static_pointer_cast<UIScrollView>(root)->setContentSize(
        CGSizeMake(width, CGRectGetMaxY(tipsLabel_->frame()) + 15));
}

void QxPaymentAmountViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // This screen is the root only for a free amount, so the back button stays hidden there.
    if (auto navigation = std::dynamic_pointer_cast<QxNavigationViewController>(navigationController()))
        navigation->setBackButtonHidden(!KGameData::shareInstance()->isFixed);
}

void QxPaymentAmountViewController::amountButtonClicked(UIButton& sender) {
    // Replaces whatever was typed. The amount is not stored yet, so a player may press several
    // presets before confirming.
    amountField_->setText(sender.titleForState(UIControlStateNormal));
}

void QxPaymentAmountViewController::confirmButtonClicked(UIButton&) {
    const std::string text = amountField_->text();
    if (text.empty()) return PublicKit::showSimpleAlertWithMessage(kEmptyAmountMessage, "");
    // The filter lets "0" stand after a deletion and a paste run past what the order's fen field carries:
    // neither is an amount to order.
    const std::optional<long long> yuan = leadingInteger(text);
    if (!yuan || !QxRechargeOrder::fenOfAmount(static_cast<double>(*yuan)))
        return PublicKit::showSimpleAlertWithMessage(kEmptyAmountMessage, "");
    // Stored before the push because later payment screens take the amount from KGameData, not
    // from a property of theirs. A refused text returns above and leaves the earlier amount in
    // place.
    KGameData::shareInstance()->amount = static_cast<float>(*yuan);

    // Ends editing first, so that textFieldDidEndEditing removes the recogniser and starts moving
    // the view back before the next screen covers it.
    view()->endEditing(true);
    auto way = std::make_shared<QxPaymentWayViewController>();
    way->setCustomId(customId_);
    if (auto navigation = navigationController()) navigation->pushViewController(way, true);
}

void QxPaymentAmountViewController::tapToEndEditing(UITapGestureRecognizer&) {
    view()->endEditing(true);
}

bool QxPaymentAmountViewController::shouldChangeCharactersInRange(UITextField&, NSRange range,
                                                                  const std::string& replacement) {
    return acceptsChange(range, replacement);
}

void QxPaymentAmountViewController::textFieldDidBeginEditing(UITextField&) {
    // The recogniser exists only during editing. Creating it under this check keeps a repeated
    // begin from adding a second one, which textFieldDidEndEditing would not know to remove.
    if (!tap_) {
        tap_ = std::make_shared<UITapGestureRecognizer>();
        tap_->addTarget(std::static_pointer_cast<QxPaymentAmountViewController>(shared_from_this()),
                        &QxPaymentAmountViewController::tapToEndEditing);
        view()->addGestureRecognizer(tap_);
    }
    // The shift is relative, so a second begin without an end between them must not move the view
    // again; viewMovedUp_ holds that. A tablet gets the recogniser but no shift.
    if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad || viewMovedUp_) return;
    viewMovedUp_ = true;
    moveView(-kKeyboardShift);
}

void QxPaymentAmountViewController::textFieldDidEndEditing(UITextField&) {
    if (tap_) {
        view()->removeGestureRecognizer(tap_);
        tap_.reset();
    }
    // Down only what went up: a tablet moved nothing.
    if (!viewMovedUp_) return;
    viewMovedUp_ = false;
    moveView(kKeyboardShift);
}

bool QxPaymentAmountViewController::textFieldShouldReturn(UITextField& textField) {
    textField.resignFirstResponder();
    return true;
}

// Adds dy to the current position, so each move up needs one equal move down: -44 and then +44
// bring the view back to where it stood. The block holds the view itself and not the controller,
// so it needs no member of this object while it runs.
void QxPaymentAmountViewController::moveView(double dy) {
    auto root = view();
    UIView::animateWithDuration(0.2, [root, dy] {
        CGRect frame = root->frame();
        frame.origin.y += dy;
        root->setFrame(frame);
    });
}
