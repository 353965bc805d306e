#pragma once

#include <memory>

#include "runtime/engine/CCEditBoxImpl.h"

class UITextField;

// The engine edit box's platform part: a text field laid over the box on the engine's GL view while the
// keyboard is open. It shows the box's values (text, placeholder, font, colour, keyboard, return key), keeps
// the player within the box's maximum length through the field's change filter, and reports beginning,
// each change and the end of editing to the box. The return key ends editing.
class EditBoxTextField : public cocos2d::CCEditBoxImpl {
  public:
    // Makes edit boxes edit through text fields on the GL view (the GL view installs it when made).
    static void install();

    explicit EditBoxTextField(cocos2d::CCEditBox& box);
    ~EditBoxTextField() override;

    void refresh() override;
    void openKeyboard() override;
    void closeKeyboard() override;
    bool isEditing() const override;

    const std::shared_ptr<UITextField>& textField() const { return field_; }

  private:
    class Bridge;
    std::shared_ptr<Bridge> bridge_;
    std::shared_ptr<UITextField> field_;
};
