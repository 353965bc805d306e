#pragma once

#include <memory>
#include <string>

#include "runtime/uikit/CGGeometry.h"
#include "runtime/uikit/NSIndexPath.h"

class UIButton;
class UIImageView;
class UITextField;
class UITextFieldDelegate;
class UIViewController;

// What the password change and the phone binding screens share: the grey page, the three input rows, their
// fields, the commit button, the edit filter and the delayed pop after a success. Main thread.
class QxAccountFormKit {
  public:
    static constexpr double kRowYs[3] = {35, 79, 123};
    static constexpr double kPopDelay = 1.2;
    static constexpr double kMessageSeconds = 1.0;

    // Background, no system back button, content below the bar, a tap that ends editing. Answers the width
    // the rows take: the upright screen's, whichever way the view loaded.
    static double preparePage(UIViewController& controller);
    // An input row at kRowYs[row]: "qqq_input_middle", stretched from the left unless `stretched` is false.
    static std::shared_ptr<UIImageView> inputRow(int row, double width, bool stretched = true);
    // A field of a row: font 16, centred vertically, delegate set.
    static std::shared_ptr<UITextField> field(const char* name, const CGRect& frame,
                                              const std::weak_ptr<UITextFieldDelegate>& delegate);
    // "qqq_ok_btn_off/on" at (10, 192, width − 20, 40), white title of font 16.
    static std::shared_ptr<UIButton> commitButton(double width, const std::string& title);
    // Deleting or one ASCII character, never a space; a "|" neither, so that typed text cannot add a field to
    // the "|"-joined request values.
    static bool acceptsEdit(const std::string& replacement);
    // After kPopDelay, pops `controller` if it is still the top of its navigation stack.
    static void popLater(const std::shared_ptr<UIViewController>& controller);
};
