/*
 * Stores the screen size upright and swaps its sides on reading and writing whenever the bounds
 * count as landscape.
 */
#include "runtime/uikit/UIScreen.h"

#include <algorithm>

#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIDevice.h"

std::shared_ptr<UIScreen> UIScreen::mainScreen() {
    static const auto screen = std::make_shared<UIScreen>();
    return screen;
}

bool UIScreen::boundsAreLandscape() const {
    return UIDevice::currentDevice()->systemVersionFloat() >= 8.0f &&
           UIInterfaceOrientationIsLandscape(UIApplication::sharedApplication()->statusBarOrientation());
}

CGRect UIScreen::bounds() const {
    if (boundsAreLandscape()) return CGRectMake(0, 0, portrait_.height, portrait_.width);
    return CGRectMake(0, 0, portrait_.width, portrait_.height);
}

void UIScreen::setBounds(const CGRect& bounds) {
    CGSize s = CGRectStandardize(bounds).size;
    // In landscape from version 8 on, setting 568 x 320 stores 320 x 568, which bounds turns back.
    portrait_ = boundsAreLandscape() ? CGSize{s.height, s.width} : s;
}

// Assigns into the existing object, so pointers obtained from mainScreen stay valid.
void UIScreen::reset() {
    *this = UIScreen();
}
