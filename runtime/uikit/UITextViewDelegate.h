/*
 * Lets a program permit, filter and follow the editing of a text view; unless overridden,
 * everything is allowed.
 */
#pragma once

#include <string>

#include "runtime/foundation/NSRange.h"

class UITextView;

// Every operation is optional.
class UITextViewDelegate {
  public:
    virtual ~UITextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(UITextView& textView) { return true; }
    virtual void textViewDidBeginEditing(UITextView& textView) {}
    virtual void textViewDidEndEditing(UITextView& textView) {}
    // Asked while the text is still unchanged; false drops the edit.
    virtual bool shouldChangeTextInRange(UITextView& textView, NSRange range,
                                         const std::string& replacement) {
        return true;
    }
    // Follows accepted user edits only; setText does not send it.
    virtual void textViewDidChange(UITextView& textView) {}
};
