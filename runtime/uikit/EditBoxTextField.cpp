/*
 * Lets an engine edit box be edited through a UITextField placed over the latest EAGLView. Values
 * go from the box to the field in refresh, and the player's edits come back through the Bridge,
 * which is both delegate and change target. The adapter, the Bridge and the field have separate
 * lifetimes, so the Bridge's box pointer is cleared before the field is torn down, and callbacks
 * check it before using the box.
 */
#include "runtime/uikit/EditBoxTextField.h"

#include "runtime/engine/CCEditBox.h"
#include "runtime/uikit/EAGLView.h"
#include "runtime/uikit/TextCharacters.h"
#include "runtime/uikit/UIColor.h"
#include "runtime/uikit/UIFont.h"
#include "runtime/uikit/UITextField.h"

using cocos2d::CCEditBox;

namespace {

// Scales 0 to 255 onto 0 to 1, so 255 becomes 1.0; the result is fully opaque.
UIColor colorOf(const cocos2d::ccColor3B& c) {
    return UIColor(c.r / 255.0, c.g / 255.0, c.b / 255.0, 1);
}

UIKeyboardType keyboardFor(int mode) {
    switch (mode) {
        case cocos2d::kEditBoxInputModeEmailAddr:
            return UIKeyboardTypeEmailAddress;
        case cocos2d::kEditBoxInputModeNumeric:
            return UIKeyboardTypeNumberPad;
        case cocos2d::kEditBoxInputModePhoneNumber:
            return UIKeyboardTypePhonePad;
        case cocos2d::kEditBoxInputModeUrl:
            return UIKeyboardTypeURL;
        case cocos2d::kEditBoxInputModeDecimal:
            return UIKeyboardTypeDecimalPad;
        default:
            return UIKeyboardTypeDefault;
    }
}

UIReturnKeyType returnKeyFor(int type) {
    switch (type) {
        case cocos2d::kKeyboardReturnTypeDone:
            return UIReturnKeyDone;
        case cocos2d::kKeyboardReturnTypeSend:
            return UIReturnKeySend;
        case cocos2d::kKeyboardReturnTypeSearch:
            return UIReturnKeySearch;
        case cocos2d::kKeyboardReturnTypeGo:
            return UIReturnKeyGo;
        default:
            return UIReturnKeyDefault;
    }
}

UITextAutocapitalizationType capitalizationFor(int flag) {
    switch (flag) {
        case cocos2d::kEditBoxInputFlagInitialCapsWord:
            return UITextAutocapitalizationTypeWords;
        case cocos2d::kEditBoxInputFlagInitialCapsAllCharacters:
            return UITextAutocapitalizationTypeAllCharacters;
        // Also reached for the password and sensitive flags, which refresh handles through other
        // settings.
        default:
            return UITextAutocapitalizationTypeSentences;
    }
}

}  // namespace

// The field's delegate and change target. It outlives a box that dies inside one of its callbacks (a script
// handler may drop the box), and it reports nothing once the box is gone.
class EditBoxTextField::Bridge : public UITextFieldDelegate, public std::enable_shared_from_this<Bridge> {
  public:
    explicit Bridge(CCEditBox* box) : box_(box) {}
    // Borrowed from the engine and set to null by the adapter's destructor.
    CCEditBox* box_;

    bool shouldChangeCharactersInRange(UITextField& field, NSRange range,
                                       const std::string& replacement) override {
        // A maximum of zero or less means no limit.
        if (!box_ || box_->getMaxLength() <= 0) return true;
        // The limit is judged on the text as it would be after the edit. With a limit of 5 and 8
        // characters present, cutting to 7 passes because it shrinks, while adding a ninth is
        // refused.
        const std::string changed = TextCharacters::replace(field.text(), range, replacement);
        // Deleting is always allowed, also from a text set longer than the limit.
        return TextCharacters::count(changed) <= static_cast<std::size_t>(box_->getMaxLength()) ||
               TextCharacters::count(changed) < TextCharacters::count(field.text());
    }
    void textFieldDidBeginEditing(UITextField&) override {
        // The handler may destroy the box and with it the adapter's reference to this Bridge; the
        // local one keeps it alive until the call returns.
        auto keep = shared_from_this();
        if (box_) box_->editBoxEditingDidBegin();
    }
    void changed(UITextField& field) {
        auto keep = shared_from_this();
        if (box_) box_->editBoxTextChanged(field.text());
    }
    bool textFieldShouldReturn(UITextField& field) override {
        // Giving up focus ends editing, so the box is told in textFieldDidEndEditing and not here.
        field.resignFirstResponder();
        return false;
    }
    void textFieldDidEndEditing(UITextField& field) override {
        auto keep = shared_from_this();
        // Taken off the view before the box is told: a handler may open the keyboard again, and a
        // later removal would undo that.
        field.removeFromSuperview();
        if (box_) box_->editBoxEditingDidEnd(field.text());
    }
};

void EditBoxTextField::install() {
    cocos2d::CCEditBoxImpl::setMaker([](CCEditBox& box) -> std::unique_ptr<cocos2d::CCEditBoxImpl> {
        return std::make_unique<EditBoxTextField>(box);
    });
}

EditBoxTextField::EditBoxTextField(CCEditBox& box)
    : bridge_(std::make_shared<Bridge>(&box)), field_(std::make_shared<UITextField>()) {
    field_->setDelegate(bridge_);
    // Weak, so the action stored in the field does not keep the Bridge alive.
    std::weak_ptr<Bridge> bridge = bridge_;
    field_->addAction(
        [bridge](UIControl& sender) {
            if (auto b = bridge.lock()) b->changed(static_cast<UITextField&>(sender));
        },
        UIControlEventEditingChanged);
}

EditBoxTextField::~EditBoxTextField() {
    // Must come first: resigning below can end editing and would otherwise call into a box that is
    // being destroyed.
    bridge_->box_ = nullptr;
    if (field_->isFirstResponder()) field_->resignFirstResponder();
    field_->removeFromSuperview();
}

void EditBoxTextField::refresh() {
    CCEditBox* box = bridge_->box_;
    if (!box) return;
    // Equal text is left alone, so a refresh during typing does not set it again.
    if (field_->text() != box->getText()) field_->setText(box->getText());
    field_->setPlaceholder(box->getPlaceHolder());
    // A box without a positive font size keeps the field's current one.
    const double size = box->getFontSize() > 0 ? box->getFontSize() : field_->font().pointSize();
    field_->setFont(box->getFontName().empty() ? UIFont::systemFontOfSize(size)
                                               : UIFont::fontWithName(box->getFontName(), size));
    field_->setTextColor(colorOf(box->getFontColor()));
    field_->setKeyboardType(keyboardFor(box->getInputMode()));
    field_->setReturnKeyType(returnKeyFor(box->getReturnType()));
    field_->setSecureTextEntry(box->getInputFlag() == cocos2d::kEditBoxInputFlagPassword);
    field_->setAutocorrectionType(box->getInputFlag() == cocos2d::kEditBoxInputFlagSensitive
                                      ? UITextAutocorrectionTypeNo
                                      : UITextAutocorrectionTypeDefault);
    field_->setAutocapitalizationType(capitalizationFor(box->getInputFlag()));
    // The frame is set only while the field is on a view, as the flip needs that view's height.
    if (auto view = field_->superview()) {
        // Engine points are the GL view's points, with the origin at the bottom left.
        const cocos2d::CCRect r = box->getWorldRect();
        // With a view 320 high, a box at y 40 and 30 high gets its top at 320 - 40 - 30 = 250.
        field_->setFrame(CGRectMake(r.origin.x, view->bounds().size.height - r.origin.y - r.size.height,
                                    r.size.width, r.size.height));
    }
}

void EditBoxTextField::openKeyboard() {
    if (field_->isEditing()) return;
    auto view = EAGLView::sharedEGLView();
    if (!view) return;
    // Added before refresh, which places the field only when it has a superview; focus comes last,
    // once the values are in.
    view->addSubview(field_);
    refresh();
    // When focus is refused, no unused field stays over the game.
    if (!field_->becomeFirstResponder()) field_->removeFromSuperview();
}

void EditBoxTextField::closeKeyboard() {
    if (field_->isFirstResponder()) field_->resignFirstResponder();
    // Covers a field that is on the view without focus, where no end of editing removes it.
    field_->removeFromSuperview();
}

bool EditBoxTextField::isEditing() const {
    return field_->isEditing();
}
