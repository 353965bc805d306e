#include "runtime/uikit/UIScreen.h"

std::shared_ptr<UIScreen> UIScreen::mainScreen() {
    static const auto screen = std::make_shared<UIScreen>();
    return screen;
}

void UIScreen::reset() {
    *this = UIScreen();
}
