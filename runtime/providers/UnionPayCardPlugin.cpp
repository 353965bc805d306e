/*
 * Runs one card payment at a time, with the weak screen pointer as the running state: once the
 * screen is destroyed or no longer presented, the payment counts as over without any cleanup call.
 * startPay fills both weak pointers after the presentation has succeeded, and deliverResult or
 * reset clears them. Starts and results are recorded whether or not they succeed.
 */
#include "runtime/providers/UnionPayCardPlugin.h"

#include "runtime/providers/ProviderRecords.h"
#include "runtime/providers/UnionPayCardScreen.h"

namespace {
constexpr const char* kProvider = "card";
}

UnionPayCardPlugin& UnionPayCardPlugin::shared() {
    static UnionPayCardPlugin plugin;
    return plugin;
}

std::shared_ptr<UnionPayCardScreen> UnionPayCardPlugin::screen() const {
    auto s = screen_.lock();
    return s && s->presentingViewController() ? s : nullptr;
}

bool UnionPayCardPlugin::startPay(const std::string& orderNumber, const std::string& mode,
                                  const std::shared_ptr<UIViewController>& presenter,
                                  const std::weak_ptr<UnionPayCardPluginDelegate>& delegate) {
    bool accepted = !orderNumber.empty() && presenter && !isRunning();
    std::shared_ptr<UnionPayCardScreen> s;
    if (accepted) {
        auto context = presenter;
        while (auto parent = context->parentViewController()) context = parent;
        s = std::make_shared<UnionPayCardScreen>(orderNumber);
        accepted = context->presentViewController(s, true);
    }
    // Recorded ahead of the refusal below, and with an empty class name when there is no
    // presenter, so a refused start leaves a trace too.
    ProviderRecords::add(kProvider, "start",
                         {{"tn", orderNumber},
                          {"mode", mode},
                          {"presenter", presenter ? presenter->className() : ""},
                          {"accepted", accepted ? "yes" : "no"}});
    if (!accepted) return false;
    screen_ = s;
    delegate_ = delegate;
    return true;
}

bool UnionPayCardPlugin::deliverResult(const std::string& result) {
    auto s = screen();
    // The screen and delegate are taken out before the fields are cleared, so the completion works
    // on its own copy and a payment started from the callback is not wiped by this one.
    auto delegate = delegate_;
    screen_.reset();
    delegate_.reset();
    ProviderRecords::add(kProvider, "result", {{"result", result}, {"delivered", s ? "yes" : "no"}});
    if (!s) return false;
    s->dismissViewControllerAnimated(true, [delegate, result] {
        if (auto d = delegate.lock()) d->unionPayResult(result);
    });
    return true;
}

void UnionPayCardPlugin::reset() {
    screen_.reset();
    delegate_.reset();
}
