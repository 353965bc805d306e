#include "runtime/uikit/UIAlertView.h"

#include <algorithm>

#include "runtime/foundation/NSLog.h"

namespace {
struct Records {
    std::vector<std::shared_ptr<UIAlertView>> shown;
    std::vector<std::shared_ptr<UIAlertView>> visible;  // the platform keeps a shown alert alive
};
Records& records() {
    static Records r;
    return r;
}
}  // namespace

UIAlertView::UIAlertView(std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate,
                         std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(std::move(delegate)) {
    if (!cancelButtonTitle.empty()) {
        cancelButtonIndex_ = 0;
        buttons_.push_back(std::move(cancelButtonTitle));
    }
    for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
}

int UIAlertView::addButtonWithTitle(std::string title) {
    buttons_.push_back(std::move(title));
    return numberOfButtons() - 1;
}

std::string UIAlertView::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons()) return "";
    return buttons_[static_cast<size_t>(index)];
}

int UIAlertView::firstOtherButtonIndex() const {
    int first = cancelButtonIndex_ == 0 ? 1 : 0;
    return first < numberOfButtons() ? first : -1;
}

void UIAlertView::show() {
    if (visible_) return;
    auto self = std::static_pointer_cast<UIAlertView>(weak_from_this().lock());
    if (!self) {
        NSLog("UIAlertView: not shown: an alert must be owned by a shared_ptr to stay on screen");
        return;
    }
    visible_ = true;
    records().shown.push_back(self);
    records().visible.push_back(self);
    std::string buttons;
    for (const auto& b : buttons_) buttons += (buttons.empty() ? "" : ", ") + b;
    NSLog("UIAlertView: \"%s\" \"%s\" [%s]", title_.c_str(), message_.c_str(), buttons.c_str());
}

void UIAlertView::dismiss(int buttonIndex) {
    auto self = std::static_pointer_cast<UIAlertView>(weak_from_this().lock());  // outlives its record
    visible_ = false;
    auto& v = records().visible;
    v.erase(std::remove(v.begin(), v.end(), self), v.end());
    if (auto d = delegate_.lock()) d->didDismissWithButtonIndex(*this, buttonIndex);
}

void UIAlertView::dismissWithClickedButtonIndex(int buttonIndex, bool) {
    if (!visible_) return;
    dismiss(buttonIndex);
}

bool UIAlertView::pressButtonAtIndex(int buttonIndex) {
    if (!visible_ || buttonIndex < 0 || buttonIndex >= numberOfButtons()) return false;
    auto self = weak_from_this().lock();  // the delegate may drop the last outside reference
    if (auto d = delegate_.lock()) d->clickedButtonAtIndex(*this, buttonIndex);
    if (onButtonPressed) onButtonPressed(*this, buttonIndex);
    if (visible_) dismiss(buttonIndex);
    return true;
}

bool UIAlertView::pressButtonWithTitle(const std::string& title) {
    auto it = std::find(buttons_.begin(), buttons_.end(), title);
    if (it == buttons_.end()) return false;
    return pressButtonAtIndex(static_cast<int>(it - buttons_.begin()));
}

std::vector<std::shared_ptr<UIAlertView>> UIAlertView::shownAlerts() {
    return records().shown;
}
std::vector<std::shared_ptr<UIAlertView>> UIAlertView::visibleAlerts() {
    return records().visible;
}

std::shared_ptr<UIAlertView> UIAlertView::lastShownAlert() {
    auto& s = records().shown;
    return s.empty() ? nullptr : s.back();
}

void UIAlertView::resetRecords() {
    auto& r = records();
    for (auto& a : r.visible) a->visible_ = false;
    r.visible.clear();
    r.shown.clear();
}
