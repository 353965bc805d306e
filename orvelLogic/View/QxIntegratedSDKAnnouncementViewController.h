#pragma once

#include <memory>
#include <optional>
#include <string>

#include "runtime/uikit/UIViewController.h"

class UIButton;
class UILabel;
class UITextView;

// The game announcement panel: a fixed 308 x 239 panel in the middle of its view, with a title bar and close
// button, the title, the body in a read-only scrolling text view and an OK button. Its view goes straight
// into the key window; closing removes it, tells the layer that a view closed and brings the floating button
// back. Main thread.
class QxIntegratedSDKAnnouncementViewController : public UIViewController {
  public:
    static constexpr double kPanelWidth = 308;
    static constexpr double kPanelHeight = 239;

    // A new panel, kept open by the list of open panels until it closes (its view alone would not keep the
    // controller, whose buttons hold it weakly).
    static std::shared_ptr<QxIntegratedSDKAnnouncementViewController> init();
    const char* className() const override { return "QxIntegratedSDKAnnouncementViewController"; }

    const std::optional<std::string>& announcementTitle() const { return announcementTitle_; }
    const std::optional<std::string>& announcementContent() const { return announcementContent_; }
    // Shown at once when the view has been built, and again whenever the view is about to appear.
    void setAnnouncementTitle(std::optional<std::string> title);
    void setAnnouncementContent(std::optional<std::string> content);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Both buttons.
    void onButtonClicked(UIButton& sender);
    // Once: removes the view, releases the panel, posts the close-view notification and shows the floating
    // button again. Later calls do nothing.
    void closeAnnounceView();

    bool isClosed() const { return closed_; }
    // Panels created and not yet closed.
    static std::size_t openPanelCount();
    // Tests: forgets every open panel.
    static void resetForTesting();

    // Null until the view has loaded.
    const std::shared_ptr<UILabel>& announcementTitleLabel() const { return _announcementTitleLabel; }
    const std::shared_ptr<UITextView>& announcementContenTextView() const {
        return _announcementContenTextView;
    }

    struct Key {
      private:
        Key() = default;
        friend class QxIntegratedSDKAnnouncementViewController;
    };
    explicit QxIntegratedSDKAnnouncementViewController(Key) {}

  private:
    void showTexts();

    std::optional<std::string> announcementTitle_;
    std::optional<std::string> announcementContent_;
    std::shared_ptr<UILabel> _announcementTitleLabel;
    std::shared_ptr<UITextView> _announcementContenTextView;
    bool closed_ = false;
};
