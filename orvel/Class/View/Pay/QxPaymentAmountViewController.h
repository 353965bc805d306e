#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/foundation/NSRange.h"
#include "runtime/uikit/UITextFieldDelegate.h"
#include "runtime/uikit/UIViewController.h"

class UIButton;
class UIImageView;
class UILabel;
class UITapGestureRecognizer;
class UITextField;
class UIView;

// "充值金额": the root of the recharge stack when the game lets the player choose the amount. The player
// presses one of ten preset amounts or types whole yuan; "确 定" writes KGameData's amount and pushes the
// payment way screen. Main thread.
class QxPaymentAmountViewController : public UIViewController, public UITextFieldDelegate {
  public:
    const char* className() const override { return "QxPaymentAmountViewController"; }

    // The channel's user id of the recharge; nil for a platform login. With one the greeting stays empty.
    const std::optional<std::string>& customId() const { return customId_; }
    void setCustomId(std::optional<std::string> customId) { customId_ = std::move(customId); }
    // Carried, not read: the amount travels through KGameData.
    float amount = 0;

    static constexpr int kPresetCount = 10;
    static constexpr int kPresets[kPresetCount] = {10, 20, 30, 50, 100, 200, 500, 1000, 2000, 5000};
    static constexpr const char* kEmptyAmountMessage = "请选择或输入金额";

    // The amount field's filter: a deletion always passes; otherwise the first inserted character must be a
    // digit, and not "0" at the start.
    static bool acceptsChange(NSRange range, const std::string& replacement);

    // A vertical scroll view below the bar: on a 3.5-inch phone the tips (and a long way list) run past
    // the bottom.
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // A preset's title into the amount field.
    void amountButtonClicked(UIButton& sender);
    void confirmButtonClicked(UIButton& sender);
    void tapToEndEditing(UITapGestureRecognizer& recognizer);

    // --- UITextFieldDelegate ---
    bool shouldChangeCharactersInRange(UITextField& textField, NSRange range,
                                       const std::string& replacement) override;
    void textFieldDidBeginEditing(UITextField& textField) override;
    void textFieldDidEndEditing(UITextField& textField) override;
    bool textFieldShouldReturn(UITextField& textField) override;

    // The controls, once the view has loaded.
    const std::shared_ptr<UITextField>& amountField() const { return amountField_; }
    const std::shared_ptr<UILabel>& greetingLabel() const { return greetingLabel_; }
    const std::shared_ptr<UILabel>& tipsLabel() const { return tipsLabel_; }
    const std::vector<std::shared_ptr<UIButton>>& presetButtons() const { return presetButtons_; }
    // The recogniser that ends editing, while the field is being edited.
    const std::shared_ptr<UITapGestureRecognizer>& tap() const { return tap_; }

  private:
    void moveView(double dy);

    std::optional<std::string> customId_;
    std::shared_ptr<UIImageView> avatarView_;
    std::shared_ptr<UILabel> greetingLabel_;
    std::shared_ptr<UILabel> promptLabel_;
    std::shared_ptr<UIView> amountPanel_;
    std::vector<std::shared_ptr<UIButton>> presetButtons_;
    std::shared_ptr<UITextField> amountField_;
    std::shared_ptr<UILabel> tipsLabel_;
    std::shared_ptr<UIButton> confirmButton_;
    std::shared_ptr<UITapGestureRecognizer> tap_;
    bool viewMovedUp_ = false;
};
