#pragma once

#include <memory>
#include <string>

#include "runtime/uikit/UIImageView.h"
#include "runtime/uikit/UILabel.h"
#include "runtime/uikit/UIView.h"

enum UITableViewCellStyle {
    UITableViewCellStyleDefault = 0,
    UITableViewCellStyleValue1 = 1,
    UITableViewCellStyleValue2 = 2,
    UITableViewCellStyleSubtitle = 3,
};

enum UITableViewCellSelectionStyle {
    UITableViewCellSelectionStyleNone = 0,
    UITableViewCellSelectionStyleBlue = 1,
    UITableViewCellSelectionStyleGray = 2,
    UITableViewCellSelectionStyleDefault = 3,
};

enum UITableViewCellAccessoryType {
    UITableViewCellAccessoryNone = 0,
    UITableViewCellAccessoryDisclosureIndicator = 1,
    UITableViewCellAccessoryDetailDisclosureButton = 2,
    UITableViewCellAccessoryCheckmark = 3,
};

class UITableView;

// One row of a table. Its subviews go into the content view, which fills the cell less the accessory's room.
// The default style lays out an image (15 points from the left, centred) and a text label after it on every
// layout pass; subclasses that place their own views override layoutSubviews and call this one first. The
// selection shows as a fill behind the content view that fades out on an animated deselection.
//
// The text label and the image view are made on first use, as on the device. The content view is in the
// cell's subviews once the cell is in a table or has been laid out.
class UITableViewCell : public UIView {
  public:
    UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);
    const char* className() const override { return "UITableViewCell"; }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    UITableViewCellStyle style() const { return style_; }

    const std::shared_ptr<UIView>& contentView();
    const std::shared_ptr<UILabel>& textLabel();
    const std::shared_ptr<UIImageView>& imageView();

    UITableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    UITableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(UITableViewCellSelectionStyle style) { selectionStyle_ = style; }

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);

    // Called when the table hands the cell out again from its reuse queue.
    virtual void prepareForReuse() {}

    void layoutSubviews() override;
    void drawRect(CGContext& context, const CGRect& rect) override;
    std::string debugState() const override;

  private:
    friend class UITableView;
    // Puts the selection fill and the content view into the cell (not possible while it is being made).
    void attachParts();
    double accessoryWidth() const;

    UITableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UIView> selectionView_;
    std::shared_ptr<UILabel> textLabel_;
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UIView> accessoryView_;
    UITableViewCellAccessoryType accessoryType_ = UITableViewCellAccessoryNone;
    UITableViewCellSelectionStyle selectionStyle_ = UITableViewCellSelectionStyleDefault;
    bool selected_ = false;
};
