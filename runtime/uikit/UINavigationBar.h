#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UIImage.h"
#include "runtime/uikit/UILabel.h"
#include "runtime/uikit/UINavigationItem.h"

enum UIBarMetrics { UIBarMetricsDefault = 0, UIBarMetricsCompact = 1 };

// The bar of a navigation controller: a background (image or colour), the top item's title in the title
// attributes, the system back item when there is a screen to go back to, the items' buttons, and any views
// the caller adds (they stay where the caller put them).
class UINavigationBar : public UIView {
  public:
    static constexpr double height = 44;
    UINavigationBar();
    const char* className() const override { return "UINavigationBar"; }

    void setBackgroundImage(std::shared_ptr<UIImage> image, UIBarMetrics metrics = UIBarMetricsDefault);
    std::shared_ptr<UIImage> backgroundImageForBarMetrics(UIBarMetrics metrics = UIBarMetricsDefault) const;
    // The title's colour and font.
    struct TitleTextAttributes {
        UIColor color = UIColor::blackColor();
        UIFont font = UIFont::boldSystemFontOfSize(17);
    };
    const TitleTextAttributes& titleTextAttributes() const { return titleAttributes_; }
    void setTitleTextAttributes(const TitleTextAttributes& attributes);
    const UIColor& barTintColor() const { return barTint_; }
    void setBarTintColor(const UIColor& color) { barTint_ = color; }
    // As on the device: translucent unless told otherwise, but with a custom background image (and nothing
    // set) only when the image has pixels that are not opaque.
    bool isTranslucent() const;
    void setTranslucent(bool translucent) { translucent_ = translucent; }

    // Used by the navigation controller: the item on top, the one below it (null at the root) and what the
    // back item does.
    void showItems(const std::shared_ptr<UINavigationItem>& top,
                   const std::shared_ptr<UINavigationItem>& back, std::function<void()> backAction);
    const std::shared_ptr<UIButton>& backButton() const { return backButton_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }

    void layoutSubviews() override;
    void drawRect(CGContext& context, const CGRect& rect) override;

  private:
    std::shared_ptr<UIView> itemView(const std::shared_ptr<UIBarButtonItem>& item, const char* name);

    std::map<int, std::shared_ptr<UIImage>> backgrounds_;
    TitleTextAttributes titleAttributes_;
    UIColor barTint_ = UIColor::colorWithWhite(0.97, 1);
    std::optional<bool> translucent_;
    std::shared_ptr<UILabel> titleLabel_;
    std::weak_ptr<UINavigationItem> shownItem_;  // its title changes show at once
    std::shared_ptr<UIButton> backButton_;
    std::shared_ptr<UIView> titleView_;
    std::shared_ptr<UIView> leftView_;
    std::shared_ptr<UIView> rightView_;
    std::function<void()> backAction_;
};
