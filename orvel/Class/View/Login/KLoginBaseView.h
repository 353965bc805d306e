#pragma once

#include <memory>

#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/uikit/UIImageView.h"
#include "runtime/uikit/UITextField.h"
#include "runtime/uikit/UITextFieldDelegate.h"
#include "runtime/uikit/UIView.h"

// The base of every sign-in screen's view: a clear full-screen view carrying the fixed-size panel in its
// centre. It follows the status-bar orientation and rolls itself up while the keyboard would cover the field
// being edited. The panel holds all of a screen's controls; text fields have the view as their delegate.
// Main thread.
class KLoginBaseView : public UIView, public UITextFieldDelegate {
  public:
    static constexpr double kPanelWidth = 284;
    static constexpr double kPanelHeight = 275;
    static constexpr int kPresentIndex = 1001;

    // Builds the panel and the logo and sizes the view to the screen; an empty frame (what `init` gives)
    // is replaced at once.
    explicit KLoginBaseView(const CGRect& frame = CGRectZero);
    ~KLoginBaseView() override = default;
    const char* className() const override { return "KLoginBaseView"; }

    const std::shared_ptr<UIImageView>& mainView() const { return mainView_; }
    const std::shared_ptr<UIImageView>& logoView() const { return logoView_; }
    bool isPresenting() const { return isPresenting_; }
    const std::shared_ptr<UITextField>& activeTextField() const { return activeTextField_; }

    void layoutSubviews() override;

    // Portrait takes the screen's bounds; landscape too from system 8 on, swapped before (older systems
    // report the bounds upright). Other orientations leave the frame.
    void onDeviceOrientationChange(const NSNotification* notification);
    void onKeyBoardWillShow(const NSNotification& notification);
    void onKeyBoardWillHidden(const NSNotification& notification);

    void textFieldDidBeginEditing(UITextField& textField) override;
    void textFieldDidEndEditing(UITextField& textField) override;
    bool textFieldShouldReturn(UITextField& textField) override;

    // For a view shown without a controller: over the key window's root view controller's view.
    void presentView();
    void dismissView();
    // The panel centred on the screen's bounds read as landscape or as portrait.
    void initHorizontalFrame();
    void initVerticalFrame();

    // This view as the delegate its text fields take.
    std::weak_ptr<UITextFieldDelegate> textFieldDelegate();

  private:
    std::shared_ptr<UIImageView> mainView_;
    std::shared_ptr<UIImageView> logoView_;
    bool isPresenting_ = false;
    std::shared_ptr<UITextField> activeTextField_;
    NSNotificationCenter::Observation orientationObservation_;
    NSNotificationCenter::Observation keyboardShowObservation_;
    NSNotificationCenter::Observation keyboardHideObservation_;
};
