#pragma once

class NSError;
class NSURLRequest;
class UIWebView;

enum UIWebViewNavigationType {
    UIWebViewNavigationTypeLinkClicked = 0,
    UIWebViewNavigationTypeFormSubmitted = 1,
    UIWebViewNavigationTypeBackForward = 2,
    UIWebViewNavigationTypeReload = 3,
    UIWebViewNavigationTypeFormResubmitted = 4,
    UIWebViewNavigationTypeOther = 5,
};

// Every operation is optional. Held weakly by the web view.
class UIWebViewDelegate {
  public:
    virtual ~UIWebViewDelegate() = default;
    // Asked before every load, each redirect included; false refuses it (nothing is sent).
    virtual bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                            UIWebViewNavigationType navigationType) {
        return true;
    }
    virtual void webViewDidStartLoad(UIWebView& webView) {}
    virtual void webViewDidFinishLoad(UIWebView& webView) {}
    virtual void didFailLoadWithError(UIWebView& webView, const NSError& error) {}
};
