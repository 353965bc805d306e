/*
 * Shows alerts in one shared overlay window and turns a button press into callbacks and a
 * dismissal. show() enters the alert in the process-wide records, adds it to the window and has
 * rebuild() make the button views and the size; layoutSubviews() then places everything with the
 * same spacing. A press tells the delegate, runs the button's action, calls onButtonPressed and
 * then dismisses. Titles and actions are matched by index, so buttons_ and actions_ must keep the
 * same length.
 */
#include "runtime/uikit/UIAlertView.h"

#include <algorithm>
#include <cmath>

#include "runtime/foundation/NSLog.h"
#include "runtime/uikit/TextLayout.h"
#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UILabel.h"
#include "runtime/uikit/UIOverlayWindow.h"

namespace {
struct Records {
    // Holds every alert shown since the last reset, which also keeps dismissed ones alive until
    // then.
    std::vector<std::shared_ptr<UIAlertView>> shown;
    std::vector<std::shared_ptr<UIAlertView>> visible;  // the platform keeps a shown alert alive
    // Made by the first show() and reused by later ones.
    std::shared_ptr<UIOverlayWindow> window;
};
Records& records() {
    static auto* r = new Records();  // never destroyed: alerts may be up while the process ends
    return *r;
}

constexpr double kWidth = 270;
constexpr double kPadding = 16;
constexpr double kButtonHeight = 44;
const UIColor kTint(0, 0.478, 1, 1);
const UIColor kSeparator(0.8, 0.8, 0.82, 1);

// Height of the label's text wrapped at 270 - 2 * 16 = 238. rebuild() and layoutSubviews() both
// use it, so the alert's size and the frames inside it agree.
double textHeight(const UILabel& label) {
    TextStyle s;
    s.font = label.font();
    s.numberOfLines = 0;
    s.lineBreakMode = NSLineBreakByWordWrapping;
    return std::ceil(TextLayout::measure(label.text(), s, kWidth - 2 * kPadding).height);
}
}  // namespace

UIAlertView::UIAlertView(std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate,
                         std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(std::move(delegate)) {
    // An empty cancel title means no cancel button; otherwise it takes index 0 and the other
    // buttons start at 1.
    if (!cancelButtonTitle.empty()) {
        cancelButtonIndex_ = 0;
        buttons_.push_back(std::move(cancelButtonTitle));
    }
    for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
    actions_.resize(buttons_.size());
    setBackgroundColor(UIColor(0.97, 0.97, 0.97, 1));
    layer().setCornerRadius(10);
    setClipsToBounds(true);
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setFont(UIFont::boldSystemFontOfSize(17));
    messageLabel_ = std::make_shared<UILabel>();
    messageLabel_->setFont(UIFont::systemFontOfSize(13));
    for (auto* l : {titleLabel_.get(), messageLabel_.get()}) {
        l->setTextAlignment(NSTextAlignmentCenter);
        l->setNumberOfLines(0);
        l->setBackgroundColor(UIColor::clearColor());
    }
    addSubview(titleLabel_);
    addSubview(messageLabel_);
}

void UIAlertView::setTitle(std::string title) {
    title_ = std::move(title);
    // An alert that is not up only stores the text; show() builds the views from it.
    if (visible_) rebuild();
}

void UIAlertView::setMessage(std::string message) {
    message_ = std::move(message);
    if (visible_) rebuild();
}

int UIAlertView::addButtonWithTitle(std::string title) {
    buttons_.push_back(std::move(title));
    // An empty action keeps the two vectors in step.
    actions_.emplace_back();
    if (visible_) rebuild();
    return numberOfButtons() - 1;
}

int UIAlertView::addButtonWithTitle(std::string title, std::function<void()> action) {
    int index = addButtonWithTitle(std::move(title));
    setButtonAction(index, std::move(action));
    return index;
}

void UIAlertView::setButtonAction(int index, std::function<void()> action) {
    if (index < 0 || index >= numberOfButtons()) return;
    actions_[static_cast<size_t>(index)] = ButtonAction{std::move(action), {}, false};
}

void UIAlertView::setButtonAction(int index, const std::weak_ptr<void>& owner, std::function<void()> action) {
    if (index < 0 || index >= numberOfButtons()) return;
    // The flag is needed because an empty weak pointer alone cannot tell "no owner given" from
    // "owner gone". With it set, the action runs only while the owner lives.
    actions_[static_cast<size_t>(index)] = ButtonAction{std::move(action), owner, true};
}

std::string UIAlertView::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons()) return "";
    return buttons_[static_cast<size_t>(index)];
}

int UIAlertView::firstOtherButtonIndex() const {
    int first = cancelButtonIndex_ == 0 ? 1 : 0;
    // With a cancel button alone, first is 1, which is not below the count of 1, so the answer is
    // -1.
    return first < numberOfButtons() ? first : -1;
}

// Labels, buttons and the alert's size from the texts.
void UIAlertView::rebuild() {
    titleLabel_->setText(title_);
    messageLabel_->setText(message_);
    titleLabel_->setHidden(title_.empty());
    messageLabel_->setHidden(message_.empty());
    // The old views go first, or each change to a visible alert would stack another set of buttons
    // on top.
    for (auto& b : buttonViews_) b->removeFromSuperview();
    for (auto& s : separators_) s->removeFromSuperview();
    buttonViews_.clear();
    separators_.clear();
    // shared_from_this() throws for an alert without a shared owner; show() turns such an alert
    // away before it gets here. The buttons hold a weak pointer because the alert owns them, and a
    // strong one would form a cycle that keeps it alive.
    std::weak_ptr<UIAlertView> weak = std::static_pointer_cast<UIAlertView>(shared_from_this());
    for (int i = 0; i < numberOfButtons(); ++i) {
        auto b = UIButton::buttonWithType(UIButtonTypeSystem);
        b->setTitle(buttons_[static_cast<size_t>(i)]);
        b->setTitleColor(kTint);
        b->titleLabel().setFont(i == cancelButtonIndex_ && numberOfButtons() > 1 ? UIFont::boldSystemFontOfSize(17)
                                                                                   : UIFont::systemFontOfSize(17));
        b->addAction(
            [weak, i](UIControl&) {
                if (auto a = weak.lock()) a->pressButtonAtIndex(i);
            },
            UIControlEventTouchUpInside);
        addSubview(b);
        buttonViews_.push_back(b);
        auto line = std::make_shared<UIView>();
        line->setBackgroundColor(kSeparator);
        line->setUserInteractionEnabled(false);
        addSubview(line);
        separators_.push_back(line);
    }
    // The sum must match the steps in layoutSubviews(). With a title 21 high, a message 16 high
    // and two buttons: 20 + 27 + 22 + 10 + 44 = 123.
    double h = kPadding + 4;
    if (!title_.empty()) h += textHeight(*titleLabel_) + 6;
    if (!message_.empty()) h += textHeight(*messageLabel_) + 6;
    h += kPadding - 6;
    // Exactly two buttons share a row; any other number is stacked, one row each.
    const int rows = numberOfButtons() == 2 ? 1 : numberOfButtons();
    h += rows * kButtonHeight;
    const CGPoint c = center();
    setBounds(CGRectMake(0, 0, kWidth, h));
    setCenter(c);
    // In a window the alert is centred afresh, since its height may have changed with the texts.
    if (auto parent = superview()) {
        const CGRect pb = parent->bounds();
        setCenter(CGPoint{CGRectGetMidX(pb), CGRectGetMidY(pb)});
    }
    setNeedsLayout();
}

void UIAlertView::layoutSubviews() {
    UIView::layoutSubviews();
    double y = kPadding + 4;
    const double w = kWidth - 2 * kPadding;
    if (!title_.empty()) {
        const double th = textHeight(*titleLabel_);
        titleLabel_->setFrame(CGRectMake(kPadding, y, w, th));
        y += th + 6;
    }
    if (!message_.empty()) {
        const double mh = textHeight(*messageLabel_);
        messageLabel_->setFrame(CGRectMake(kPadding, y, w, mh));
        y += mh + 6;
    }
    // Top of the buttons: 20 + 27 + 22 + 10 = 79 in the example in rebuild(), which leaves 44 for
    // one row.
    y += kPadding - 6;
    const double W = bounds().size.width;
    for (std::size_t i = 0; i < buttonViews_.size(); ++i) {
        if (buttonViews_.size() == 2) {
            buttonViews_[i]->setFrame(CGRectMake(i * W / 2, y, W / 2, kButtonHeight));
            // Side by side, the first line runs across the top of both buttons and the second
            // stands between them at x = 135.
            separators_[i]->setFrame(i == 0 ? CGRectMake(0, y, W, 0.5) : CGRectMake(W / 2, y, 0.5, kButtonHeight));
        } else {
            const double by = y + static_cast<double>(i) * kButtonHeight;
            buttonViews_[i]->setFrame(CGRectMake(0, by, W, kButtonHeight));
            separators_[i]->setFrame(CGRectMake(0, by, W, 0.5));
        }
    }
}

std::string UIAlertView::debugState() const {
    std::string buttons;
    for (const auto& b : buttons_) buttons += (buttons.empty() ? "" : "|") + b;
    return "title=\"" + title_ + "\" message=\"" + message_ + "\" buttons=\"" + buttons + "\"";
}

std::shared_ptr<UIOverlayWindow> UIAlertView::alertWindow() { return records().window; }

void UIAlertView::show() {
    if (visible_) return;
    // lock() answers null for an alert without a shared owner, where shared_from_this() would
    // throw.
    auto self = std::static_pointer_cast<UIAlertView>(weak_from_this().lock());
    if (!self) {
        NSLog("UIAlertView: not shown: an alert must be owned by a shared_ptr to stay on screen");
        return;
    }
    visible_ = true;
    records().shown.push_back(self);
    // From here on the caller may drop its own reference.
    records().visible.push_back(self);
    auto& window = records().window;
    if (!window) {
        window = std::make_shared<UIOverlayWindow>(UIWindowLevelAlert, true);
        window->content()->setBackgroundColor(UIColor(0, 0, 0, 0.4));
    }
    window->present();
    auto content = window->content();
    // Has to come before rebuild(), which centres the alert in its superview.
    content->addSubview(self);  // newest on top
    setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                        UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    rebuild();
    std::string buttons;
    for (const auto& b : buttons_) buttons += (buttons.empty() ? "" : ", ") + b;
    NSLog("UIAlertView: \"%s\" \"%s\" [%s]", title_.c_str(), message_.c_str(), buttons.c_str());
}

void UIAlertView::dismiss(int buttonIndex) {
    auto self = std::static_pointer_cast<UIAlertView>(weak_from_this().lock());  // outlives its record
    visible_ = false;
    auto& v = records().visible;
    v.erase(std::remove(v.begin(), v.end(), self), v.end());
    removeFromSuperview();
    // The window is shared, so it goes only when the last visible alert has left the list.
    if (v.empty() && records().window) records().window->dismiss();
    // Told last, so a delegate that shows another alert from here presents the window again after
    // it was dismissed, not before.
    if (auto d = delegate_.lock()) d->didDismissWithButtonIndex(*this, buttonIndex);
}

void UIAlertView::dismissWithClickedButtonIndex(int buttonIndex, bool) {
    // Dismissing this way runs no button action and does not call clickedButtonAtIndex; the
    // delegate hears only of the dismissal.
    if (!visible_) return;
    dismiss(buttonIndex);
}

bool UIAlertView::pressButtonAtIndex(int buttonIndex) {
    // pressing_ turns away a press made from inside one of the callbacks below, which would
    // otherwise run them again.
    if (!visible_ || pressing_ || buttonIndex < 0 || buttonIndex >= numberOfButtons()) return false;
    auto self = weak_from_this().lock();  // the delegate may drop the last outside reference
    pressing_ = true;
    if (auto d = delegate_.lock()) d->clickedButtonAtIndex(*this, buttonIndex);
    const ButtonAction action = actions_[static_cast<size_t>(buttonIndex)];  // a copy: it may replace itself
    if (action.run) {
        if (!action.owned) {
            action.run();
        } else if (auto owner = action.owner.lock()) {
            action.run();
        }
    }
    if (onButtonPressed) onButtonPressed(*this, buttonIndex);
    // A callback may have dismissed the alert already; a second dismissal would tell the delegate
    // twice.
    if (visible_) dismiss(buttonIndex);
    pressing_ = false;
    return true;
}

bool UIAlertView::pressButtonWithTitle(const std::string& title) {
    // The match is exact, and of buttons with the same title the first is pressed.
    auto it = std::find(buttons_.begin(), buttons_.end(), title);
    if (it == buttons_.end()) return false;
    return pressButtonAtIndex(static_cast<int>(it - buttons_.begin()));
}

std::vector<std::shared_ptr<UIAlertView>> UIAlertView::shownAlerts() { return records().shown; }
std::vector<std::shared_ptr<UIAlertView>> UIAlertView::visibleAlerts() { return records().visible; }

std::shared_ptr<UIAlertView> UIAlertView::lastShownAlert() {
    // The alert may have been dismissed since; null before the first one and after a reset.
    auto& s = records().shown;
    return s.empty() ? nullptr : s.back();
}

void UIAlertView::resetRecords() {
    auto& r = records();
    // The copy keeps the alerts alive past the clearing of both lists below.
    auto visible = r.visible;
    for (auto& a : visible) {
        // Cleared by hand because dismiss() is bypassed and no delegate is told. Left set, it
        // would make a later show() of the same alert return at once.
        a->visible_ = false;
        a->removeFromSuperview();
    }
    r.visible.clear();
    r.shown.clear();
    if (r.window) r.window->dismiss();
}
