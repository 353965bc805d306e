#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvel/Class/Model/Http/HttpDelegate.h"
#include "runtime/uikit/TextLayout.h"
#include "runtime/uikit/UIBarButtonItem.h"
#include "runtime/uikit/UIPickerViewDelegate.h"
#include "runtime/uikit/UITextFieldDelegate.h"
#include "runtime/uikit/UIViewController.h"

class UIButton;
class UIImageView;
class UILabel;
class UIPickerView;
class UITextField;
class UIToolbar;
class UIView;

// "充值卡信息": payment with a prepaid phone recharge card of one of the three operators. The player gives the
// card's face value (only when the game fixed the amount), number and password; "确 定" sends a card order
// (type 19, 20 or 21 by the card-payment flag and the fixed amount) and, once the platform accepted it, tells
// the facade's delegate of a pending card recharge and closes the front end. The order's answer carries
// nothing to verify: any success means "accepted, the platform processes the card". Main thread.
class QxPaymentInfoViewController : public UIViewController,
                                    public HttpDelegate,
                                    public UITextFieldDelegate,
                                    public UIPickerViewDataSource,
                                    public UIPickerViewDelegate {
  public:
    ~QxPaymentInfoViewController() override;
    const char* className() const override { return "QxPaymentInfoViewController"; }

    // 0 mobile, 1 Unicom, 2 Telecom; set before the view loads.
    int cardType = 0;
    // The channel's user id passed along; with one the greeting stays empty.
    std::optional<std::string> customId;
    // The card's face value in yuan; 0: none chosen yet.
    int cardMoney = 0;
    // The face values offered, rebuilt before each appearance.
    std::vector<std::string> pickerArray;
    // "您选择了…的充值方式" with the operator's card name coloured.
    std::string cardLabelText;
    std::vector<TextStyle::ColorRange> cardLabelColors;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // The toolbar's "确定": the picked face value into the field and cardMoney.
    void pickerDoneClicked(UIBarButtonItem& sender);
    void confirmButtonClicked(UIButton& sender);

    // --- HttpDelegate ---
    void didRequestWithData(HttpClientRequest& request, const Json::Value& data, std::int32_t type,
                            const std::string& identifier) override;
    void didFailedWithMessage(HttpClientRequest& request, const std::string& message, std::int32_t type,
                              const std::string& requestIdentifier) override;

    // --- UITextFieldDelegate ---
    void textFieldDidBeginEditing(UITextField& textField) override;
    void textFieldDidEndEditing(UITextField& textField) override;
    bool textFieldShouldReturn(UITextField& textField) override;

    // --- the picker's source and delegate ---
    int numberOfComponentsInPickerView(UIPickerView& picker) override { return 1; }
    int numberOfRowsInComponent(UIPickerView& picker, int component) override;
    std::string titleForRow(UIPickerView& picker, int row, int component) override;

    // The controls, once the view has loaded.
    const std::shared_ptr<UITextField>& cardMoneyField() const { return cardMoneyField_; }
    const std::shared_ptr<UITextField>& cardNumberField() const { return cardNumberField_; }
    const std::shared_ptr<UITextField>& cardPasswordField() const { return cardPasswordField_; }
    const std::shared_ptr<UIPickerView>& pickerView() const { return pickerView_; }
    const std::shared_ptr<UIToolbar>& pickerToolbar() const { return pickerToolbar_; }
    const std::shared_ptr<UILabel>& cardLabel() const { return cardLabel_; }
    const std::shared_ptr<UILabel>& amountLabel() const { return amountLabel_; }
    const std::shared_ptr<UILabel>& greetingLabel() const { return greetingLabel_; }

    // The operator's card name shown in the card label, at this character and length.
    static constexpr std::size_t kCardNameIndex = 4;
    static constexpr std::size_t kCardNameLength = 3;

  private:
    void refreshForAppearance();
    void showCardLabel();
    void moveView(double dy);
    void showAlert(const std::string& message);
    void reportPayment(std::int32_t result, std::int32_t errorCode, const std::optional<std::string>& message);
    void finishRequest();

    std::shared_ptr<UIImageView> avatarView_;
    std::shared_ptr<UILabel> greetingLabel_;
    std::shared_ptr<UILabel> amountLabel_;
    std::shared_ptr<UILabel> cardLabel_;
    std::shared_ptr<UIView> cardPanel_;
    std::shared_ptr<UILabel> cardMoneyCaption_;
    std::shared_ptr<UITextField> cardMoneyField_;
    std::shared_ptr<UITextField> cardNumberField_;
    std::shared_ptr<UITextField> cardPasswordField_;
    std::shared_ptr<UILabel> tipsLabel_;
    std::shared_ptr<UIButton> confirmButton_;
    std::shared_ptr<UIPickerView> pickerView_;
    std::shared_ptr<UIToolbar> pickerToolbar_;
    std::shared_ptr<UIBarButtonItem> doneItem_;
    // This screen as the API client's delegate: the key its requests are cancelled by at teardown, when
    // weak_from_this no longer converts.
    std::weak_ptr<HttpDelegate> httpDelegate_;
    bool viewMovedUp_ = false;
};
