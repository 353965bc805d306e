#pragma once

#include <memory>
#include <string>

#include "runtime/uikit/UIWebViewDelegate.h"

class UIWebView;

// One web view overlay: a web view on the engine's GL view and, as its delegate, the link policy. Main
// thread.
//
// Link policy (every load the web view is about to start, redirects included): "itms-services:" anywhere in
// the address makes it an install link, "open:" anywhere makes the rest of the address (after the first five
// characters) a link for the system browser; both are refused in place. Only what the system may take is
// handed out: an install link whose own scheme is itms-services, an "open:" target that is an absolute http
// or https address. Anything else is opened nowhere, so a page cannot make the application open its own
// return URL or another scheme. Only http and https pages load in place.
//
// Lifetime: the web view holds its delegate weakly, so an overlay whose web view is shown is kept alive here
// until removeWebView (or until that web view is gone), whoever else lets go of it.
class CCWebView_iOS : public UIWebViewDelegate, public std::enable_shared_from_this<CCWebView_iOS> {
  public:
    static std::shared_ptr<CCWebView_iOS> create() { return std::make_shared<CCWebView_iOS>(); }

    // A new web view at (x, y, width, height) in the GL view's points, pages scaled to fit, clear and not
    // opaque, its scroll views bouncing off with the horizontal indicator shown. Without a GL view (logged)
    // nothing is shown.
    void showWebView(float x, float y, float width, float height);
    // Loads the address without the local cache, 60 s time-out. Text that is no http or https URL loads
    // nothing (logged). Nothing without a shown web view.
    void updateURL(const std::string& text);
    // Takes the web view off the screen and forgets it; nothing without one.
    void removeWebView();

    // "itms" when the text holds "itms-services:"; else the text after its first five characters when it
    // holds "open:"; else "". Characters are bytes: addresses are ASCII.
    static std::string findKey(const std::string& text);

    bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                    UIWebViewNavigationType navigationType) override;
    void webViewDidStartLoad(UIWebView& webView) override {}
    void webViewDidFinishLoad(UIWebView& webView) override {}
    void didFailLoadWithError(UIWebView& webView, const NSError& error) override {}

    std::shared_ptr<UIWebView> webView() const { return m_webview.lock(); }

  private:
    // The GL view holds the web view once it is added.
    std::weak_ptr<UIWebView> m_webview;
};
