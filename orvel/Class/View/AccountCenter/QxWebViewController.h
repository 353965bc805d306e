#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/foundation/URLEscaping.h"
#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UIViewController.h"
#include "runtime/uikit/UIWebView.h"

class NSURL;

// The account centre's web page tab: the strategy, forum and customer-service pages and free web pages, with
// a "暂无数据!" label for an entry without a page. Pages load only over http or https, from the addresses the
// tabs hand in; links inside a page stay on http and https, every other scheme is refused. The navigation
// controller's back button steps the page history back and shows only while there is history and the page is
// not the one the tab opened. No page address is logged. Main thread.
class QxWebViewController : public UIViewController, public UIWebViewDelegate {
  public:
    const char* className() const override { return "QxWebViewController"; }

    // Null until the view has loaded.
    const std::shared_ptr<UIWebView>& webView() const { return webView_; }
    // The last address built by loadWebPageWithType, unescaped; "" until then. Held in memory only.
    const std::string& webPageString() const { return webPageString_; }

    // Page types (the API client's plain-request types): 9 the customer-service question page under the API
    // root, 23 the forum, 24 the strategy page; another type has no address. "sdk=i&version=2.4" and the
    // parameters follow, escaped as the API client escapes. A missing or non-http(s) address ends as a failed
    // load.
    void loadWebPageWithType(std::int32_t type, const qz::url::QueryItems& params = {});
    // A free page as it stands; none or a non-http(s) one ends as a failed load.
    void loadWebPageWithURL(const std::shared_ptr<const NSURL>& url);
    // Clears the page and shows "暂无数据!".
    void loadQqqUndefineURL();

    static constexpr int kNoDataLabelTag = 333;
    static constexpr const char* kLoadingText = "正在努力加载...";
    static constexpr const char* kFailureText = "请求失败，请检查您的网络！";
    static constexpr double kFailureTextSeconds = 1.0;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                    UIWebViewNavigationType navigationType) override;
    void webViewDidStartLoad(UIWebView& webView) override;
    void webViewDidFinishLoad(UIWebView& webView) override;
    void didFailLoadWithError(UIWebView& webView, const NSError& error) override;

  private:
    void removeNoDataLabel();
    // Loads the page a tab opens; a missing or non-http(s) address fails.
    void loadTabPage(const std::shared_ptr<const NSURL>& url);
    void showLoading();
    // An address that may not load: the failure text, as for a failed load.
    void failLoad();
    void showFailure();
    // The web view's goBack as a second target of the navigation controller's back button.
    void attachBackButton();
    void setBackButtonHidden(bool hidden);

    std::shared_ptr<UIWebView> webView_;
    std::string webPageString_;
    // The page the tab opened, as requested (escaped) and as it finished (after redirects): the back button
    // never shows on it.
    std::string tabPageURL_;
    std::string tabPageShownURL_;
    bool tabLoadPending_ = false;
    bool loadingBlank_ = false;  // our own empty page is being handed to the web view
    bool loadingShown_ = false;
    std::weak_ptr<UIButton> backButton_;
};
