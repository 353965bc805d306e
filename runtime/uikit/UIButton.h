#pragma once

#include <map>
#include <memory>
#include <string>

#include "runtime/uikit/UIControl.h"
#include "runtime/uikit/UIGeometry.h"
#include "runtime/uikit/UIImage.h"
#include "runtime/uikit/UIImageView.h"
#include "runtime/uikit/UILabel.h"

enum UIButtonType {
    UIButtonTypeCustom = 0,
    UIButtonTypeSystem = 1,
    UIButtonTypeRoundedRect = UIButtonTypeSystem,
    UIButtonTypeContactAdd = 5,
};

// A button with a title, title colour, image and background image per state; a state with none set shows
// the normal state's. The background stretches over the bounds; the image and the title sit side by side
// in the content area (bounds less contentEdgeInsets), each moved by its own insets.
class UIButton : public UIControl {
  public:
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);
    explicit UIButton(UIButtonType type = UIButtonTypeCustom);
    explicit UIButton(const CGRect& frame);
    const char* className() const override { return "UIButton"; }

    UIButtonType buttonType() const { return type_; }

    void setTitle(const std::string& title, unsigned state = UIControlStateNormal);
    void setTitleColor(const UIColor& color, unsigned state = UIControlStateNormal);
    void setImage(std::shared_ptr<UIImage> image, unsigned state = UIControlStateNormal);
    void setBackgroundImage(std::shared_ptr<UIImage> image, unsigned state = UIControlStateNormal);
    std::string titleForState(unsigned state) const;
    UIColor titleColorForState(unsigned state) const;
    std::shared_ptr<UIImage> imageForState(unsigned state) const;
    std::shared_ptr<UIImage> backgroundImageForState(unsigned state) const;
    std::string currentTitle() const { return titleForState(state()); }
    UIColor currentTitleColor() const { return titleColorForState(state()); }
    std::shared_ptr<UIImage> currentImage() const { return imageForState(state()); }
    std::shared_ptr<UIImage> currentBackgroundImage() const { return backgroundImageForState(state()); }

    // Font, alignment, break mode and number of lines (1 unless set) of the title (the label is not a
    // subview; the button draws it). A line break in the title shows only with more than one line allowed.
    UILabel& titleLabel() { return *titleLabel_; }
    const UILabel& titleLabel() const { return *titleLabel_; }
    // The view that shows the current image, made on first use: from then on a subview that each layout pass
    // puts at the image's rectangle with the current image (its transform, alpha and the like stay the
    // caller's), and the button no longer draws the image itself.
    std::shared_ptr<UIImageView> imageView();

    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    void layoutSubviews() override;

    UIEdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(const UIEdgeInsets& insets) { contentInsets_ = insets; }
    UIEdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(const UIEdgeInsets& insets) { titleInsets_ = insets; }
    UIEdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(const UIEdgeInsets& insets) { imageInsets_ = insets; }

    // Where the title and the image go in the bounds.
    CGRect titleRectForContentRect(const CGRect& contentRect) const;
    CGRect imageRectForContentRect(const CGRect& contentRect) const;
    CGRect contentRectForBounds(const CGRect& bounds) const {
        return UIEdgeInsetsInsetRect(bounds, contentInsets_);
    }

    CGSize sizeThatFits(const CGSize& size) const override;
    bool textFits() const;
    void drawRect(CGContext& context, const CGRect& rect) override;
    std::string debugState() const override;
    std::string visibleText() const override { return currentTitle(); }

  private:
    template <class V>
    static V lookup(const std::map<unsigned, V>& values, unsigned state, V fallback);
    CGSize titleSize() const;
    CGSize imageSize() const;

    UIButtonType type_ = UIButtonTypeCustom;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, UIColor> titleColors_;
    std::map<unsigned, std::shared_ptr<UIImage>> images_;
    std::map<unsigned, std::shared_ptr<UIImage>> backgrounds_;
    std::shared_ptr<UILabel> titleLabel_ = std::make_shared<UILabel>();
    std::shared_ptr<UIImageView> imageView_;
    UIEdgeInsets contentInsets_;
    UIEdgeInsets titleInsets_;
    UIEdgeInsets imageInsets_;
};
