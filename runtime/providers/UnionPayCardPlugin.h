#pragma once

#include <memory>
#include <string>

#include "runtime/providers/UnionPayCardPluginDelegate.h"

class UIViewController;
class UnionPayCardScreen;

// Stand-in of the UnionPay bank-card plugin. Starting a payment presents the plugin's own screen
// (UnionPayCardScreen) over the given controller, animated; as on the device, a controller inside a container
// presents through its outermost parent, so a dismissal of the whole front end takes the screen along. The
// payment ends when a test or the driver gives the result: the screen is dismissed (animated) and then the
// delegate hears the text. The delegate is held weakly: one torn down meanwhile hears nothing. A result after
// the screen has gone (dismissed with its presenter) reaches nobody.
//
// A start is refused (false) without an order number or presenter, while a payment runs, or when the
// presentation is refused. Records (provider "card"): "start" {tn, mode, presenter (its class), accepted};
// "result" {result, delivered ("yes"/"no")}. Main thread only.
class UnionPayCardPlugin {
  public:
    static UnionPayCardPlugin& shared();

    bool startPay(const std::string& orderNumber, const std::string& mode,
                  const std::shared_ptr<UIViewController>& presenter,
                  const std::weak_ptr<UnionPayCardPluginDelegate>& delegate);

    // --- tests and the UI driver ---
    // The screen of the running payment, while it is presented.
    std::shared_ptr<UnionPayCardScreen> screen() const;
    bool isRunning() const { return screen() != nullptr; }
    // Ends the running payment with `result`. False, and nobody hears, when no screen of the plugin is up.
    bool deliverResult(const std::string& result);

    void reset();

  private:
    std::weak_ptr<UnionPayCardScreen> screen_;
    std::weak_ptr<UnionPayCardPluginDelegate> delegate_;
};
