#include "orvel/Class/View/AccountCenter/QxWebViewController.h"

#include <strings.h>

#include "orvel/Class/Model/Http/HttpManager.h"
#include "orvel/Class/Public/PublicKit.h"
#include "orvel/Class/View/Common/QxNavigationViewController.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/uikit/UILabel.h"

namespace {

constexpr const char* kPageVersion = "2.4";
constexpr const char* kBlankPage = "about:blank";

bool isWebAddress(const std::shared_ptr<const NSURL>& url) {
    return url && url->isHTTP();
}

std::string textOf(const NSURLRequest& request) {
    return request.URL() ? request.URL()->absoluteString() : std::string();
}

}  // namespace

void QxWebViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto screen = view();
    const CGRect frame = screen->frame();
    webView_ = std::make_shared<UIWebView>(
        CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height - 79));
    webView_->setName("webView");
    webView_->setScalesPageToFit(true);
    webView_->setDelegate(std::dynamic_pointer_cast<QxWebViewController>(shared_from_this()));
    webPageString_.clear();
    screen->addSubview(webView_);
    attachBackButton();
}

void QxWebViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    attachBackButton();  // the view may have loaded before the tab was in a navigation controller
    // Made at view load from the screen's height less the bar and the strip, the page would reach past the
    // screen by the status bar; the container has given the tab its frame below the strip by now.
    if (webView_) webView_->setFrame(view()->bounds());
}

void QxWebViewController::attachBackButton() {
    if (!webView_ || !backButton_.expired()) return;
    auto navigation = std::dynamic_pointer_cast<QxNavigationViewController>(navigationController());
    if (!navigation || !navigation->backButton()) return;
    const auto& button = navigation->backButton();
    // Held weakly: the tap pops the navigation stack (its first target) and steps the page history back.
    std::weak_ptr<UIWebView> weak = webView_;
    button->addTarget(
        webView_, webView_.get(),
        [weak](UIControl&) {
            if (auto web = weak.lock()) web->goBack();
        },
        UIControlEventTouchUpInside);
    backButton_ = button;
}

void QxWebViewController::setBackButtonHidden(bool hidden) {
    if (auto navigation = std::dynamic_pointer_cast<QxNavigationViewController>(navigationController()))
        navigation->setBackButtonHidden(hidden);
}

void QxWebViewController::removeNoDataLabel() {
    if (!isViewLoaded()) return;
    const auto subviews = view()->subviews();
    for (const auto& subview : subviews) {
        if (subview->tag() != kNoDataLabelTag || std::string(subview->className()) != "UILabel") continue;
        subview->removeFromSuperview();
    }
}

void QxWebViewController::loadWebPageWithType(std::int32_t type, const qz::url::QueryItems& params) {
    view();
    removeNoDataLabel();
    const std::string base = HttpManager::plainRequestAddress(type);
    const std::string version = std::string("sdk=i&version=") + kPageVersion;
    const std::string head = base + (base.find('?') != std::string::npos ? "&" : "?") + version;
    webPageString_ = head;
    for (const auto& [name, value] : params) webPageString_ += "&" + name + "=" + value;
    // Escaped as the API client escapes: the address as a whole, each parameter on its own.
    loadTabPage(NSURL::URLWithString(HttpManager::escapedAddress(head, params)));
}

void QxWebViewController::loadWebPageWithURL(const std::shared_ptr<const NSURL>& url) {
    view();
    removeNoDataLabel();
    loadTabPage(url);
}

void QxWebViewController::loadTabPage(const std::shared_ptr<const NSURL>& url) {
    if (!isWebAddress(url)) {
        failLoad();
        return;
    }
    tabPageURL_ = url->absoluteString();
    tabPageShownURL_.clear();
    tabLoadPending_ = true;
    webView_->loadRequest(NSURLRequest(url));
}

void QxWebViewController::loadQqqUndefineURL() {
    auto screen = view();
    tabPageURL_ = kBlankPage;
    tabPageShownURL_.clear();
    tabLoadPending_ = true;
    webView_->loadHTMLString("", nullptr);
    removeNoDataLabel();
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 200, 40));
    label->setName("noDataLabel");
    label->setFont(UIFont::systemFontOfSize(30));
    label->setText("暂无数据!");
    label->setTag(kNoDataLabelTag);
    const CGRect frame = screen->frame();
    label->setCenter(
        CGPointMake(frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2 - 79));
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setTextColor(UIColor::lightGrayColor());
    screen->addSubview(label);
}

void QxWebViewController::showLoading() {
    // One display per running load: a newer load cancels the older one without telling, so a second display
    // would never be hidden.
    if (loadingShown_) return;
    loadingShown_ = true;
    PublicKit::showLoadingView(view(), kLoadingText);
}

void QxWebViewController::failLoad() {
    webView_->stop();
    showFailure();
}

void QxWebViewController::showFailure() {
    tabLoadPending_ = false;
    showLoading();
    loadingShown_ = false;
    PublicKit::hideLoadingView(view(), kFailureTextSeconds, kFailureText);
}

// --- web view events ---

bool QxWebViewController::shouldStartLoadWithRequest(UIWebView&, const NSURLRequest& request,
                                                     UIWebViewNavigationType navigationType) {
    // A player's step away from a tab page before it finished: what finishes next is not the tab's page.
    if (navigationType == UIWebViewNavigationTypeLinkClicked ||
        navigationType == UIWebViewNavigationTypeBackForward)
        tabLoadPending_ = false;
    // Links and redirects stay on the web: javascript:, file:, data: and application schemes are neither
    // loaded nor handed to the system. The empty page is this screen's own.
    if (isWebAddress(request.URL())) return true;
    return request.URL() && request.URL()->absoluteString() == kBlankPage;
}

void QxWebViewController::webViewDidStartLoad(UIWebView&) {
    showLoading();
}

void QxWebViewController::webViewDidFinishLoad(UIWebView& webView) {
    if (loadingShown_) {
        loadingShown_ = false;
        PublicKit::hideLoadingView(view());
    }
    const std::string shown = textOf(webView.request());
    if (tabLoadPending_) {
        tabLoadPending_ = false;
        tabPageShownURL_ = shown;
    }
    const bool onTabPage = shown == tabPageURL_ || shown == tabPageShownURL_;
    setBackButtonHidden(!webView.canGoBack() || onTabPage);
}

void QxWebViewController::didFailLoadWithError(UIWebView&, const NSError&) {
    showFailure();
}
