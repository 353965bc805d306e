/*
 * Builds one button per item and identifies it by its tag, which equals its position in buttons_.
 * A press goes through segmentPressed to setSelectedIndex, which repaints the row, and then out as
 * the value-changed event. A selection made in code takes the same repaint but sends no event. The
 * segments get their places only in setFrame, which divides the width among them.
 */
#include "orvel/Class/View/Common/KSegmentedControl.h"

#include "runtime/uikit/UIFont.h"

KSegmentedControl::KSegmentedControl(const CGRect& frame) : UIControl(frame) {
    setBackgroundColor(UIColor(72 / 255.0, 76 / 255.0, 79 / 255.0, 1));
    setClipsToBounds(true);
}

std::shared_ptr<KSegmentedControl> KSegmentedControl::initWithFrame(const CGRect& frame) {
    return std::make_shared<KSegmentedControl>(frame);
}

std::shared_ptr<KSegmentedControl> KSegmentedControl::initWithItems(const std::vector<Item>& items) {
    auto control = std::make_shared<KSegmentedControl>();
    control->numberOfSegments_ = static_cast<int>(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        if (const auto* image = std::get_if<std::shared_ptr<UIImage>>(&items[i]))
            button->setImage(*image);
        else
            button->setTitle(std::get<std::string>(items[i]));
        control->paint(*button, static_cast<int>(i) == control->selectedIndex_);
        button->setTag(static_cast<int>(i));
        button->titleLabel().setFont(UIFont::systemFontOfSize(15));
        // Every segment starts light grey; the first selection paints them properly.
        button->setBackgroundColor(UIColor(244 / 255.0, 244 / 255.0, 244 / 255.0, 1));
        button->addTarget(control, &KSegmentedControl::segmentPressed, UIControlEventTouchUpInside);
        control->buttons_.push_back(button);
        control->addSubview(button);
    }
    return control;
}

void KSegmentedControl::setFrame(const CGRect& frame) {
    // Returning here also keeps the division by n below away from zero.
    if (buttons_.empty()) return;
    UIControl::setFrame(frame);
    const double n = static_cast<double>(buttons_.size());
    const double width = frame.size.width / n;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        // Each x comes from the full width instead of a running sum, so rounding does not build
        // up. A width of 300 with 3 segments gives x 0, 100 and 200 and widths 99, 99 and 100; the
        // last segment has no neighbour on its right, so it gives up no point.
        const bool last = i + 1 == buttons_.size();
        buttons_[i]->setFrame(CGRectMake(static_cast<double>(i) * frame.size.width / n, 0,
                                         last ? width : width - 1, frame.size.height));
    }
}

void KSegmentedControl::setSelectedIndex(int index) {
    if (index < 0 || index >= static_cast<int>(buttons_.size())) return;
    // Repaints even when the index stays the same, so selecting the current segment again is
    // enough to apply changed colours.
    for (const auto& button : buttons_) paint(*button, button->tag() == index);
    selectedIndex_ = index;
}

void KSegmentedControl::setTitle(const std::string& title, int index) {
    if (index < 0 || index >= static_cast<int>(buttons_.size())) return;
    buttons_[index]->setTitle(title);
}

void KSegmentedControl::setImage(std::shared_ptr<UIImage> image, int index) {
    if (!image || index < 0 || index >= static_cast<int>(buttons_.size())) return;
    buttons_[index]->setImage(std::move(image));
}

void KSegmentedControl::setShowRoundBorder(bool show) {
    showRoundBorder_ = show;
    if (!show) return;
    layer().setCornerRadius(3);
    layer().setBorderWidth(1);
    // Uses the selected colour as it is at this call; setSelectedColor does not update the border
    // later.
    layer().setBorderColor(selectedColor_);
}

std::string KSegmentedControl::debugState() const {
    std::string state = UIControl::debugState();
    return state + (state.empty() ? "" : " ") + "selectedIndex=" + std::to_string(selectedIndex_);
}

void KSegmentedControl::segmentPressed(UIButton& button) {
    if (button.tag() == selectedIndex_) return;
    // The index changes before the event goes out, so a handler that reads selectedIndex() gets
    // the new segment.
    setSelectedIndex(button.tag());
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void KSegmentedControl::paint(UIButton& button, bool selected) const {
    button.setTitleColor(selected ? selectedTitleColor_ : titleColor_);
    button.setBackgroundColor(selected ? selectedColor_ : bgColor_);
}
