#pragma once

#include <string>

#include "runtime/foundation/NSRange.h"

class UITextField;

// Every operation is optional; the defaults are what the field does without a delegate.
class UITextFieldDelegate {
  public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField& textField) { return true; }
    virtual void textFieldDidBeginEditing(UITextField& textField) {}
    virtual bool textFieldShouldEndEditing(UITextField& textField) { return true; }
    virtual void textFieldDidEndEditing(UITextField& textField) {}
    // The change filter: asked before every typed character, paste or deletion (range in characters).
    virtual bool shouldChangeCharactersInRange(UITextField& textField, NSRange range,
                                               const std::string& replacement) {
        return true;
    }
    virtual bool textFieldShouldClear(UITextField& textField) { return true; }
    virtual bool textFieldShouldReturn(UITextField& textField) { return true; }
};
