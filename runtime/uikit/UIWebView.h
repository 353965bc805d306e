#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/foundation/HttpCore.h"
#include "runtime/foundation/NSURLRequest.h"
#include "runtime/uikit/UIScrollView.h"
#include "runtime/uikit/UIWebViewDelegate.h"

class NSError;
class NSURL;

// A web page in a view. Headless: pages are fetched over real HTTP (the URL loading core, TLS verified) and
// kept as bytes for tests, but nothing is rendered and no page content runs; the view draws a plain page with
// its address.
//
// Every load, each redirect hop included, is first put to the delegate's shouldStartLoadWithRequest, so that
// a link policy sees every address; only http and https are then fetched (anything else the delegate lets
// through fails with NSURLErrorUnsupportedURL). A load ends in finish for any HTTP status, or in failure for a
// transport error, a time-out (the request's), a refused redirect or more than five redirects. A newer load,
// stop() or the view's end cancels a running one without further callbacks. History holds the pages that
// finished loading.
//
// The inner scroll view is among the subviews once the web view is in a view tree or has been configured
// (scrollView(), setDelegate, setScalesPageToFit, a load).
class UIWebView : public UIView {
  public:
    explicit UIWebView(const CGRect& frame);
    ~UIWebView() override;
    const char* className() const override { return "UIWebView"; }

    std::shared_ptr<UIWebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIWebViewDelegate> delegate);
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool scales);
    const std::shared_ptr<UIScrollView>& scrollView();

    // The request's cache policy and time-out are kept for the fetch.
    void loadRequest(const NSURLRequest& request);
    // Shows the text as the page (nothing is fetched); the page's address is the base URL or "about:blank".
    void loadHTMLString(const std::string& html, std::shared_ptr<const NSURL> baseURL);

    // The page shown: its request after redirects; no URL before the first page.
    const NSURLRequest& request() const { return current_; }
    bool isLoading() const { return loading_; }
    bool canGoBack() const { return index_ > 0; }
    bool canGoForward() const { return index_ + 1 < static_cast<long>(history_.size()); }
    void goBack();
    void goForward();
    void reload();
    void stop();

    // A player's tap on a link to `url`, resolved against the page's address (what the driver's web-follow
    // does). False when the text is no URL.
    bool followLink(const std::string& url);

    // What the shown page came with (tests read them): the body bytes, the HTTP status (0 for a string).
    const std::string& pageData() const { return pageData_; }
    long statusCode() const { return statusCode_; }
    // The addresses in the history, oldest first, and the shown one's index.
    std::vector<std::string> historyURLs() const;
    long historyIndex() const { return index_; }

    void layoutSubviews() override;
    void drawRect(CGContext& context, const CGRect& rect) override;
    std::string debugState() const override;

  private:
    enum class HistoryMove { Push, Stay, To };
    struct Load {
        NSURLRequest request;
        UIWebViewNavigationType type = UIWebViewNavigationTypeOther;
        HistoryMove move = HistoryMove::Push;
        long target = 0;  // history index for HistoryMove::To
        int redirects = 0;
    };
    void attachScrollView();
    void navigate(Load load);
    void startHop();
    void hopEnded(const HttpOutcome& outcome);
    void finish(const std::string& data, long status);
    void fail(long code, const std::string& description);
    void cancelTask();

    std::weak_ptr<UIWebViewDelegate> delegate_;
    bool scalesPageToFit_ = false;
    std::shared_ptr<UIScrollView> scrollView_;
    NSURLRequest current_;
    std::vector<NSURLRequest> history_;
    long index_ = -1;
    Load pending_;
    std::shared_ptr<HttpCore::Task> task_;
    std::shared_ptr<int> htmlToken_;  // a pending string load; dropped to cancel it
    bool loading_ = false;
    std::string pageData_;
    long statusCode_ = 0;
};
