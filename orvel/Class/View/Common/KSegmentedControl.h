#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UIControl.h"
#include "runtime/uikit/UIImage.h"

// A tab strip of equal-width buttons, one per segment (tag = segment index). A press on another segment
// selects it and then sends the value-changed event; a press on the selected one sends nothing. The control's
// own dark background shows as a 1-point line between segments. The colour setters take effect at the next
// selection.
class KSegmentedControl : public UIControl {
  public:
    // A segment's title or image.
    using Item = std::variant<std::string, std::shared_ptr<UIImage>>;

    // No segments.
    explicit KSegmentedControl(const CGRect& frame = CGRectZero);
    const char* className() const override { return "KSegmentedControl"; }

    static std::shared_ptr<KSegmentedControl> initWithFrame(const CGRect& frame);
    // One segment per item, the first selected; the frame comes later (setFrame lays the segments out).
    static std::shared_ptr<KSegmentedControl> initWithItems(const std::vector<Item>& items);

    // Lays the segments out; with no segments nothing happens, the frame included.
    void setFrame(const CGRect& frame) override;

    // An index outside the segments is ignored.
    void setSelectedIndex(int index);
    int selectedIndex() const { return selectedIndex_; }
    int numberOfSegments() const { return numberOfSegments_; }

    // Normal-state title or image of a segment; an index outside the segments, or no image, is ignored.
    void setTitle(const std::string& title, int index);
    void setImage(std::shared_ptr<UIImage> image, int index);
    // Does nothing: the strip's segments are fixed when it is made.
    void insertSegmentWithImage(std::shared_ptr<UIImage> image, int index) {}

    bool showRoundBorder() const { return showRoundBorder_; }
    // On: corner radius 3, border width 1 in the selected colour.
    void setShowRoundBorder(bool show);

    const UIColor& bgColor() const { return bgColor_; }
    void setBgColor(const UIColor& color) { bgColor_ = color; }
    const UIColor& selectedColor() const { return selectedColor_; }
    void setSelectedColor(const UIColor& color) { selectedColor_ = color; }
    const UIColor& titleColor() const { return titleColor_; }
    void setTitleColor(const UIColor& color) { titleColor_ = color; }
    const UIColor& selectedTitleColor() const { return selectedTitleColor_; }
    void setSelectedTitleColor(const UIColor& color) { selectedTitleColor_ = color; }

    const std::vector<std::shared_ptr<UIButton>>& buttons() const { return buttons_; }
    std::string debugState() const override;

  private:
    void segmentPressed(UIButton& button);
    void paint(UIButton& button, bool selected) const;

    std::vector<std::shared_ptr<UIButton>> buttons_;
    UIColor bgColor_ = UIColor::whiteColor();
    UIColor selectedColor_ = UIColor(130 / 255.0, 130 / 255.0, 130 / 255.0, 1);
    bool showRoundBorder_ = false;
    UIColor titleColor_ = selectedColor_;
    UIColor selectedTitleColor_ = bgColor_;
    int numberOfSegments_ = 0;
    int selectedIndex_ = 0;
};
