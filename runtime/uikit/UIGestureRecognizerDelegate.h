#pragma once

class UIGestureRecognizer;
class UITouch;

// Lets an owner veto a recogniser. Every operation is optional; the defaults are the device's.
class UIGestureRecognizerDelegate {
  public:
    virtual ~UIGestureRecognizerDelegate() = default;
    // Asked when the recogniser is about to leave the possible state; false makes it fail.
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) { return true; }
    // Asked for each new touch; false keeps the touch from the recogniser.
    virtual bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer, const UITouch& touch) {
        return true;
    }
    // Whether both may recognise one touch at once (otherwise the first to recognise makes the other fail).
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer& recognizer,
                                                                UIGestureRecognizer& other) {
        return false;
    }
};
