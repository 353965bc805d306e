#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/uikit/QzProgressDisplayDelegate.h"
#include "runtime/uikit/UIView.h"

class NSTimer;
class UIActivityIndicatorView;
class UILabel;

enum class QzProgressDisplayMode {
    Indicator,  // the spinning wheel with the label under it
    Text,       // the label alone
};

// The project's progress display: a dark rounded box in the middle of a view, with an activity indicator
// and a label, that covers the view and swallows its touches while it shows (so a covered button cannot be
// pressed twice). Shown on any view (the key window for short notices); a view may carry several, the newest
// on top. It hides at once, fading, or after a delay on the clock, and then leaves its view. Tests read what
// was shown when from the history. Main thread.
class QzProgressDisplay : public UIView {
  public:
    static constexpr double animationDuration = 0.3;
    static constexpr double defaultMargin = 20;

    explicit QzProgressDisplay(const CGRect& frame);
    ~QzProgressDisplay() override;
    const char* className() const override { return "QzProgressDisplay"; }

    // A new display covering `view`, shown; null for no view.
    static std::shared_ptr<QzProgressDisplay> showOnView(const std::shared_ptr<UIView>& view, bool animated);
    // The newest display on the view that is not on its way out; null when none.
    static std::shared_ptr<QzProgressDisplay> displayForView(const std::shared_ptr<UIView>& view);
    static std::vector<std::shared_ptr<QzProgressDisplay>> allDisplaysForView(const std::shared_ptr<UIView>& view);
    // Hides the newest; false when the view has none.
    static bool hideForView(const std::shared_ptr<UIView>& view, bool animated);
    // Hides every one; answers how many.
    static std::size_t hideAllForView(const std::shared_ptr<UIView>& view, bool animated);

    QzProgressDisplayMode mode() const { return mode_; }
    void setMode(QzProgressDisplayMode mode);
    const std::string& labelText() const;
    // Changes the text and keeps the mode (the indicator stays in indicator mode).
    void setLabelText(const std::string& text);
    // Space between the box's edge and what it holds.
    double margin() const { return margin_; }
    void setMargin(double margin);
    bool removesFromSuperviewOnHide() const { return removeOnHide_; }
    void setRemovesFromSuperviewOnHide(bool removes) { removeOnHide_ = removes; }
    std::shared_ptr<QzProgressDisplayDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QzProgressDisplayDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<UIActivityIndicatorView>& indicator() const { return indicator_; }
    const std::shared_ptr<UILabel>& label() const { return label_; }

    // In a view already; fades in when animated. Showing again stops a hide on its way.
    void show(bool animated);
    void hide(bool animated);
    // Hides after `delay` seconds on the clock (a later hide or show replaces it).
    void hide(bool animated, double delay);
    // Shown and not on its way out.
    bool isShowing() const { return showing_; }

    struct Event {
        double time = 0;   // Clock seconds
        std::string what;  // "shown", "text", "mode", "hiding", "hidden"
        std::string text;  // the label then
        QzProgressDisplayMode mode = QzProgressDisplayMode::Indicator;
    };
    // Every event of every display since the last reset, oldest first.
    static std::vector<Event> history();
    static void resetHistory();

    std::shared_ptr<UIView> hitTest(const CGPoint& point, const UIEvent* event) override;
    void layoutSubviews() override;
    std::string debugState() const override;

  private:
    void record(const char* what);
    void finishHiding();
    void cancelDelayedHide();

    QzProgressDisplayMode mode_ = QzProgressDisplayMode::Indicator;
    double margin_ = defaultMargin;
    bool removeOnHide_ = true;
    bool showing_ = false;
    unsigned hideGeneration_ = 0;
    std::weak_ptr<QzProgressDisplayDelegate> delegate_;
    std::shared_ptr<UIView> box_;
    std::shared_ptr<UIActivityIndicatorView> indicator_;
    std::shared_ptr<UILabel> label_;
    std::shared_ptr<NSTimer> hideTimer_;
};
