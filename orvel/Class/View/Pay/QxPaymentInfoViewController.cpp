/*
 * Takes the number and password of a phone recharge card and submits them as a payment order. The
 * amount comes from KGameData. With a fixed amount the player also picks the card's face value
 * from a picker; otherwise the face value is the amount itself. Confirming checks every input,
 * builds one positional field list and sends it under a request type that depends on the payment
 * flags. Either answer closes the loading view, shows an alert and is reported to the platform
 * delegate; only a success dismisses the stack. customId must be set before the view loads and
 * cardType before it appears.
 */
#include "orvel/Class/View/Pay/QxPaymentInfoViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "orvel/Class/API/QqqPlatform.h"
#include "orvel/Class/Model/Http/HttpManager.h"
#include "orvel/Class/Model/KGameData.h"
#include "orvel/Class/Public/KLog.h"
#include "orvel/Class/Public/PublicKit.h"
#include "orvel/Class/View/Common/QxNavigationViewController.h"
#include "orvel/Class/View/Pay/QxPaymentHeader.h"
#include "orvel/Class/View/Pay/QxRechargeOrder.h"
#include "runtime/uikit/TextCharacters.h"
#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UIImage.h"
#include "runtime/uikit/UIImageView.h"
#include "runtime/uikit/UILabel.h"
#include "runtime/uikit/UIPickerView.h"
#include "runtime/uikit/UITextField.h"
#include "runtime/uikit/UIToolbar.h"

namespace {

// One row for each card type: the name put into the card label, the face values offered in the
// picker and the two codes an order may carry. Face values are text because they serve directly as
// picker rows; pickerDoneClicked turns the chosen one back into a number.
struct CardOperator {
    const char* cardName;
    std::vector<const char*> faceValues;  // yuan
    const char* sftCode;                  // with the card-payment flag of the initialisation answer
    const char* code;
};

const CardOperator* operatorForCardType(int cardType) {
    static const CardOperator operators[] = {
        {"移动卡", {"10", "20", "30", "50", "100", "300", "500"}, "CM", "SZX"},
        {"联通卡", {"20", "30", "50", "100", "300", "500"}, "UC", "UNICOM"},
        {"电信卡", {"50", "100"}, "CT", "TELECOM"},
    };
    // The card type is an index into the table, so the order of the rows is part of its meaning
    // and a new row needs this bound raised. Other values give null, which callers must test. The
    // table is static, so the returned pointer stays valid.
    if (cardType < 0 || cardType > 2) return nullptr;
    return &operators[cardType];
}

// The card name, from character 4, is replaced as the card type is chosen.
constexpr const char* kCardLabelText = "您选择了充值卡的充值方式";
constexpr const char* kTips =
    "温馨提示\n请根据充值卡面额选择正确的充值金额,并确保卡号密码输入无误\n充值过程中遇到问题，可联系Xv客服";
constexpr double kFieldX = 118;
constexpr double kFieldWidth = 208;
constexpr double kKeyboardShift = 30;

UIColor rgb(int r, int g, int b) {
    return UIColor(r / 255.0, g / 255.0, b / 255.0, 1);
}

std::shared_ptr<UILabel> caption(const CGRect& frame, const char* text) {
    auto label = std::make_shared<UILabel>(frame);
    label->setFont(UIFont::systemFontOfSize(16));
    label->setTextColor(UIColor::blackColor());
    label->setBackgroundColor(UIColor::clearColor());
    label->setText(text);
    return label;
}

std::shared_ptr<UIView> separator(double y, double width) {
    auto line = std::make_shared<UIView>(CGRectMake(0, y, width, 1));
    line->setBackgroundColor(rgb(228, 228, 228));
    return line;
}

// The integer at the start of a text, 0 without one (and for values no int holds).
int integerValue(const std::string& text) {
    // strtoll leaves end at the start when it finds no digits. The range is tested while the value
    // is still a long long, since narrowing first could turn a huge number into a plausible small
    // one. "50" gives 50, while "abc", "-5" and "3000000000" give 0.
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || v < 0 || v > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(v);
}

}  // namespace

QxPaymentInfoViewController::~QxPaymentInfoViewController() {
    // Uses the delegate stored by viewDidLoad, the same one confirmButtonClicked passes with its
    // request, so the cancel names the requests this screen made.
    HttpManager::getInstance()->cancelRequestsForHttpDelegate(httpDelegate_);
}

void QxPaymentInfoViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto self = std::static_pointer_cast<QxPaymentInfoViewController>(shared_from_this());
    // Stored once here for the later request and for the destructor, where shared_from_this() can
    // no longer be used.
    httpDelegate_ = std::static_pointer_cast<HttpDelegate>(self);
    auto data = KGameData::shareInstance();
    setTitle("充值卡信息");
    // Hides the navigation item's own back button; viewDidAppear shows the one that
    // QxNavigationViewController provides.
    navigationItem()->setHidesBackButton(true);
    // The frames start at the top of the content: below the bar, as on the stack's other screens.
    setEdgesForExtendedLayout(UIRectEdgeNone);

    auto root = view();
    root->setBackgroundColor(rgb(241, 242, 246));
    // The view loads at the screen's size as it reads now, landscape over the game; the stack stands upright.
    const CGSize size = root->bounds().size;
    const double width = std::min(size.width, size.height);
    // 208 points from x 118 pass the right edge of a 320-point screen: keep 10 points to it.
    const double fieldWidth = std::min(kFieldWidth, width - kFieldX - 10);

    avatarView_ = QxPaymentHeader::avatarView();
    root->addSubview(avatarView_);
    greetingLabel_ = QxPaymentHeader::greetingLabel(CGRectMake(92, 18, 200, 20), customId);
    root->addSubview(greetingLabel_);
    // Left without text here; refreshForAppearance fills it, so it follows an amount changed
    // between two visits.
    amountLabel_ = QxPaymentHeader::amountLabel(CGRectMake(92, 43, 200, 20));
    root->addSubview(amountLabel_);

    // Sets the full sentence before the first appearance, since refreshForAppearance replaces only
    // a range within it.
    cardLabelText = kCardLabelText;
    cardLabel_ = std::make_shared<UILabel>(CGRectMake(20, 90, 168, 21));
    cardLabel_->setName("cardLabel");
    cardLabel_->setFont(UIFont::systemFontOfSize(14));
    cardLabel_->setBackgroundColor(UIColor::clearColor());
    root->addSubview(cardLabel_);

    cardPanel_ = std::make_shared<UIView>(CGRectMake(0, 116, width, 126));
    cardPanel_->setName("cardPanel");
    cardPanel_->setBackgroundColor(UIColor::whiteColor());
    cardPanel_->layer().setBorderWidth(1);
    cardPanel_->layer().setBorderColor(rgb(234, 234, 234));
    root->addSubview(cardPanel_);

    // Makes one text field of the card panel and adds it there. All of them share this controller
    // as delegate, so the delegate methods compare addresses to tell the fields apart.
    auto field = [&](const char* fieldName, double y, const char* placeholder) {
        auto f = std::make_shared<UITextField>(CGRectMake(kFieldX, y, fieldWidth, 30));
        f->setName(fieldName);
        f->setFont(UIFont::systemFontOfSize(16));
        f->setContentVerticalAlignment(UIControlContentVerticalAlignmentCenter);
        f->setPlaceholder(placeholder);
        f->setDelegate(self);
        cardPanel_->addSubview(f);
        return f;
    };

    cardMoneyCaption_ = caption(CGRectMake(20, 11, 83, 21), "充值面额");
    cardPanel_->addSubview(cardMoneyCaption_);
    cardMoneyField_ = field("cardMoneyField", 7, "请选择充值卡面额");
    cardPanel_->addSubview(separator(42, width));

    cardPanel_->addSubview(caption(CGRectMake(20, 53, 83, 21), "充值卡号"));
    cardNumberField_ = field("cardNumberField", 49, "请输入卡号");
    cardNumberField_->setKeyboardType(UIKeyboardTypeNumbersAndPunctuation);
    cardNumberField_->setClearButtonMode(UITextFieldViewModeWhileEditing);
    cardPanel_->addSubview(separator(84, width));

    cardPanel_->addSubview(caption(CGRectMake(20, 96, 83, 21), "充值密码"));
    cardPasswordField_ = field("cardPasswordField", 92, "请输入密码");
    cardPasswordField_->setKeyboardType(UIKeyboardTypeNumbersAndPunctuation);
    cardPasswordField_->setClearButtonMode(UITextFieldViewModeWhileEditing);
    // The card's password is worth its face value to whoever reads it.
    cardPasswordField_->setSecureTextEntry(true);

    tipsLabel_ = std::make_shared<UILabel>(CGRectMake(16, 343, 287, 62));
    tipsLabel_->setName("tipsLabel");
    tipsLabel_->setFont(UIFont::systemFontOfSize(11));
    tipsLabel_->setTextColor(UIColor::darkGrayColor());
    tipsLabel_->setBackgroundColor(UIColor::clearColor());
    tipsLabel_->setNumberOfLines(0);
    tipsLabel_->setText(kTips);
    root->addSubview(tipsLabel_);

    confirmButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    confirmButton_->setName("confirmButton");
    confirmButton_->setFrame(CGRectMake(20, 262, width - 40, 35));
    confirmButton_->setTitle("确 定");
    confirmButton_->setTitleColor(UIColor::whiteColor());
    confirmButton_->titleLabel().setFont(UIFont::systemFontOfSize(16));
    // A missing image leaves the button without a background for that state, but still usable.
    if (auto off = PublicKit::setLocaImage("qqq_ok_btn_off"))
        confirmButton_->setBackgroundImage(off->stretchableImageWithLeftCapWidth(7, 7), UIControlStateNormal);
    if (auto on = PublicKit::setLocaImage("qqq_ok_btn_on"))
        confirmButton_->setBackgroundImage(on->stretchableImageWithLeftCapWidth(7, 7),
                                           UIControlStateHighlighted);
    confirmButton_->addTarget(self, &QxPaymentInfoViewController::confirmButtonClicked,
                              UIControlEventTouchUpInside);
    root->addSubview(confirmButton_);

    // Built for a free amount too, although only the fixed one shows it: refreshForAppearance
    // reloads the picker in both cases.
    pickerView_ = std::make_shared<UIPickerView>(CGRectMake(0, 0, width, 162));
    pickerView_->setName("cardMoneyPicker");
    pickerView_->setBackgroundColor(UIColor::whiteColor());
    pickerView_->setDataSource(self);
    pickerView_->setDelegate(self);

    pickerToolbar_ = std::make_shared<UIToolbar>(CGRectMake(0, 0, width, 44));
    pickerToolbar_->setName("cardMoneyToolbar");
    doneItem_ = std::make_shared<UIBarButtonItem>("确定", UIBarButtonItemStyleDone, self,
                                                  &QxPaymentInfoViewController::pickerDoneClicked);
    // The flexible space takes up the free width and so pushes the done item to the right end.
    pickerToolbar_->setItems(
        {std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemFlexibleSpace), doneItem_});

    const bool fixed = data->isFixed;
    cardMoneyCaption_->setHidden(!fixed);
    cardMoneyField_->setHidden(!fixed);
    // The picker takes the keyboard's place as the field's input view, with the toolbar above it.
    // Its done item is what writes the chosen value, so turning the wheel alone changes nothing.
    if (fixed) {
        cardMoneyField_->setInputView(pickerView_);
        cardMoneyField_->setInputAccessoryView(pickerToolbar_);
    } else {
        // No face value to ask for: the card is the free amount, in whole yuan.
        const double amount = data->amount;
        // Converting a NaN, an infinity or a value outside int's range is undefined behaviour, so
        // the range is tested first and such amounts become 0. The fraction is dropped: 30.5 gives
        // a card value of 30.
        cardMoney = std::isfinite(amount) && amount >= 0 && amount < std::numeric_limits<int>::max()
                        ? static_cast<int>(amount)
                        : 0;
    }
}

void QxPaymentInfoViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    refreshForAppearance();
}

void QxPaymentInfoViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    if (auto navigation = std::dynamic_pointer_cast<QxNavigationViewController>(navigationController()))
        navigation->setBackButtonHidden(false);
}

// Runs on each appearance, because the amount and the card type may have changed since the last
// one. It needs the controls made in viewDidLoad. An unknown card type still updates the amount,
// but leaves the label text and the picker rows as they were.
void QxPaymentInfoViewController::refreshForAppearance() {
    amountLabel_->setText(QxPaymentHeader::amountText(KGameData::shareInstance()->amount));

    const CardOperator* op = operatorForCardType(cardType);
    if (!op) return;
    // The card name takes the characters from index 4, whatever name stood there before.
    cardLabelText =
        TextCharacters::replace(cardLabelText, NSMakeRange(kCardNameIndex, kCardNameLength), op->cardName);
    // Covers the same range as the replacement above, so text and colour stay in step. The range
    // is fixed, so a new card name should have as many characters as the present ones; otherwise
    // the next replacement would leave part of it or cut into the words after it.
    cardLabelColors = {{NSMakeRange(kCardNameIndex, kCardNameLength), rgb(249, 184, 68)}};
    pickerArray.assign(op->faceValues.begin(), op->faceValues.end());
    pickerView_->reloadAllComponents();
    showCardLabel();
}

void QxPaymentInfoViewController::showCardLabel() {
    cardLabel_->setFont(UIFont::systemFontOfSize(14));
    // Attributed text on labels came with iOS 6; earlier systems get the same sentence without the
    // coloured name.
    if (UIDevice::currentDevice()->systemVersionFloat() >= 6.0)
        cardLabel_->setAttributedText(cardLabelText, cardLabelColors);
    else
        cardLabel_->setText(cardLabelText);
}

int QxPaymentInfoViewController::numberOfRowsInComponent(UIPickerView&, int) {
    return static_cast<int>(pickerArray.size());
}

std::string QxPaymentInfoViewController::titleForRow(UIPickerView&, int row, int) {
    // Answers an empty title for a row outside the list, which may have changed length with the
    // card type: seven values for the first type, two for the third.
    if (row < 0 || static_cast<std::size_t>(row) >= pickerArray.size()) return "";
    return pickerArray[static_cast<std::size_t>(row)];
}

void QxPaymentInfoViewController::pickerDoneClicked(UIBarButtonItem&) {
    const int row = pickerView_->selectedRowInComponent(0);
    // Without a valid selected row, the field and cardMoney keep their values and only the picker
    // closes. Otherwise both are set together, since the text is what the player sees and
    // cardMoney is what confirmButtonClicked sends.
    if (row >= 0 && static_cast<std::size_t>(row) < pickerArray.size()) {
        const std::string& value = pickerArray[static_cast<std::size_t>(row)];
        cardMoneyField_->setText(value);
        cardMoney = integerValue(value);
    }
    cardMoneyField_->resignFirstResponder();
}

void QxPaymentInfoViewController::textFieldDidBeginEditing(UITextField& textField) {
    // Only the password field, the lowest of the three, needs room above the keyboard. The flag
    // keeps a repeated begin from shifting the view twice.
    if (&textField != cardPasswordField_.get()) return;
    if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad) return;
    if (viewMovedUp_) return;
    viewMovedUp_ = true;
    moveView(-kKeyboardShift);
}

void QxPaymentInfoViewController::textFieldDidEndEditing(UITextField& textField) {
    if (&textField != cardPasswordField_.get()) return;
    // Down only what went up: a tablet (or a field that began before the view loaded) moved nothing.
    if (!viewMovedUp_) return;
    viewMovedUp_ = false;
    moveView(kKeyboardShift);
}

bool QxPaymentInfoViewController::textFieldShouldReturn(UITextField& textField) {
    textField.resignFirstResponder();
    return true;
}

// The move is relative to the present frame, so the calls must come in pairs: -30 on begin, +30 on
// end. The block keeps the view alive by its own shared pointer.
void QxPaymentInfoViewController::moveView(double dy) {
    auto root = view();
    UIView::animateWithDuration(0.2, [root, dy] {
        CGRect frame = root->frame();
        frame.origin.y += dy;
        root->setFrame(frame);
    });
}

void QxPaymentInfoViewController::confirmButtonClicked(UIButton&) {
    auto data = KGameData::shareInstance();
    // The amount travels in fen as a 32-bit decimal: refuse what it cannot carry rather than send garbage.
    const auto fen = QxRechargeOrder::fenOfAmount(data->amount);
    if (!fen) return showAlert(QxRechargeOrder::kBadAmountMessage);
    // Zero stands for no usable face value: integerValue and the free-amount branch of viewDidLoad
    // both fall back to it.
    if (cardMoney == 0) return showAlert("请选择充值卡面额");
    // A "|" would split the field for the server: no card number or password holds one.
    const std::string number = cardNumberField_->text();
    if (number.empty() || QxRechargeOrder::holdsSeparator(number)) return showAlert("请输入充值卡卡号");
    const std::string password = cardPasswordField_->text();
    if (password.empty() || QxRechargeOrder::holdsSeparator(password)) return showAlert("请输入充值卡密码");

    const QxRechargeOrder order = QxRechargeOrder::current();
    // The order's own fields get their check after the player's input, so a mistake that the
    // player can correct is named first.
    if (!order.fieldsCanBeJoined()) return showAlert(QxRechargeOrder::kBadFieldsMessage);
    const CardOperator* op = operatorForCardType(cardType);
    if (!op) return showAlert(QxRechargeOrder::kBadFieldsMessage);
    // The flag picks the code here and the request type below; the two must agree, as the code
    // belongs to the payment service that the type selects.
    const std::string code = data->sftPayFlag ? op->sftCode : op->code;
    const std::string sign = order.signWithSecret(data->clientSecret);

    // Type 21 is the default, for a free amount without the card-payment flag, and carries no face
    // value. The flag selects 19 whether the amount is fixed or free; a fixed amount without it
    // selects 20.
    std::int32_t type = 21;
    const char* debugLine = "orvel--请求神州付支付";
    long long faceFen = 0;
    if (data->sftPayFlag) {
        type = 19;
        debugLine = "orvel--请求盛付通支付";
        // A free amount sends 0 here, so the field is still present for type 19. A fixed card of
        // 50 yuan gives 5000 fen. The factor is a long long, so the product cannot overflow int
        // before the limit is tested.
        faceFen = data->isFixed ? cardMoney * 100LL : 0;
    } else if (data->isFixed) {
        type = 20;
        debugLine = "orvel--请求易宝支付";
        faceFen = cardMoney * 100LL;
    }
    // The largest face value that passes is 21474836 yuan, or 2147483600 fen; one yuan more
    // exceeds 2147483647.
    if (faceFen > std::numeric_limits<std::int32_t>::max())
        return showAlert(QxRechargeOrder::kBadAmountMessage);

    const std::string fenText = std::to_string(*fen);
    // The fields have no names, so their order is the format: head, password, code, face value for
    // types 19 and 20, then notify URL, time and sign. The password has its place between the two
    // lists so that the debug copy can be joined from the same parts without it.
    std::vector<std::string> head{order.userId,       fenText, order.areaId, order.areaName, order.roleId,
                                  order.callbackInfo, number};
    std::vector<std::string> tail{code};
    if (type != 21) tail.push_back(std::to_string(faceFen));
    tail.insert(tail.end(), {order.notifyUrl, order.time, sign});

    std::vector<std::string> fields = head;
    fields.push_back(password);
    fields.insert(fields.end(), tail.begin(), tail.end());
    // The debug copy leaves the card password out.
    std::vector<std::string> logged = head;
    logged.insert(logged.end(), tail.begin(), tail.end());

    KLog::debug("%s", debugLine);
    KLog::debug("orvel--请求的数据：%s--PWD", QxRechargeOrder::join(logged, ",").c_str());

    // Reached only once every check has passed and the order has been built and signed, so a
    // refused tap leaves the rand as it was.
    data->resetRand(std::nullopt);
    HttpManager::getInstance()->requestWithParaValue(QxRechargeOrder::join(fields), httpDelegate_, type);
    // Shown on the same view that both answer callbacks pass to hideLoadingView; a different view
    // here would leave it standing.
    PublicKit::showLoadingView(view(), "正在请求...");
    cardNumberField_->resignFirstResponder();
    cardPasswordField_->resignFirstResponder();
}

void QxPaymentInfoViewController::didRequestWithData(HttpClientRequest&, const Json::Value&, std::int32_t,
                                                     const std::string&) {
    PublicKit::hideLoadingView(view());
    showAlert("订单提交成功，请耐心等待商品到账");
    reportPayment(QqqPlatformCallbackResult::Success, 0, std::nullopt);
    // Comes last, after the alert and the report, because it takes down the whole stack, this
    // screen included. Without a navigation controller the screen stays.
    if (auto navigation = navigationController()) navigation->dismissViewControllerAnimated(true);
}

void QxPaymentInfoViewController::didFailedWithMessage(HttpClientRequest&, const std::string& message,
                                                       std::int32_t, const std::string&) {
    PublicKit::hideLoadingView(view());
    // An answer without a message would leave an empty alert.
    showAlert(message.empty() ? "网络请求失败" : message);
    // The delegate gets the network failure code and this fixed text for every failure, even when
    // the alert showed the server's own message. The screen stays open with its fields filled, so
    // the player can try again.
    reportPayment(QqqPlatformCallbackResult::Failure, QqqPlatformCallbackResult::NetworkFailure,
                  "网络请求失败");
}

void QxPaymentInfoViewController::reportPayment(std::int32_t result, std::int32_t errorCode,
                                                const std::optional<std::string>& message) {
    auto delegate = QqqPlatform::sharedInstance()->delegate();
    // A missing delegate, or one without a payment callback, means that nobody is told; the alerts
    // shown to the player do not depend on it.
    if (!delegate || !delegate->paymentCallback) return;
    QqqPlatformCallbackResult record;
    record.result = result;
    record.rechargeType = QqqPlatformCallbackResult::PhoneCard;
    record.errorCode = errorCode;
    record.errorMessage = message;
    delegate->paymentCallback(record);
}

void QxPaymentInfoViewController::showAlert(const std::string& message) {
    PublicKit::showSimpleAlertWithMessage(message, "");
}
