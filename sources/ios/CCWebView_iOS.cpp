/*
 * Puts web pages over the GL view and decides what they may load. showWebView() makes the web view
 * and enters this object in a static list that keeps it alive, updateURL() requests a page, and
 * the web view asks shouldStartLoadWithRequest() before a load. Entries leave the list in
 * removeWebView(), or when a later show or removal of another overlay finds their web view gone.
 */
#include "sources/ios/CCWebView_iOS.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/foundation/NSURLRequest.h"
#include "runtime/uikit/EAGLView.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIScrollView.h"
#include "runtime/uikit/UIWebView.h"

namespace {

constexpr double kTimeoutSeconds = 60;

// Overlays whose web view is on screen: they must outlive the web view's calls to its delegate.
std::vector<std::shared_ptr<CCWebView_iOS>>& shownOverlays() {
    static std::vector<std::shared_ptr<CCWebView_iOS>> overlays;
    return overlays;
}

// Drops `overlay` and every overlay whose web view has left the screen.
void forgetShown(const CCWebView_iOS* overlay) {
    auto& shown = shownOverlays();
    shown.erase(std::remove_if(shown.begin(), shown.end(),
                               [overlay](const std::shared_ptr<CCWebView_iOS>& o) {
                                   auto web = o->webView();
                                   return o.get() == overlay || !web || !web->superview();
                               }),
                shown.end());
}

bool hasScheme(const NSURL& url, const char* scheme) {
    return strcasecmp(url.scheme().c_str(), scheme) == 0;
}

}  // namespace

void CCWebView_iOS::showWebView(float x, float y, float width, float height) {
    // Null matches no entry, so this only sweeps out overlays whose web view is gone or off
    // screen.
    forgetShown(nullptr);
    auto glView = EAGLView::sharedEGLView();
    if (!glView) {
        NSLog("CCWebView: no GL view to show a web view on");
        return;
    }
    auto web = std::make_shared<UIWebView>(CGRectMake(x, y, width, height));
    web->setScalesPageToFit(true);
    web->setDelegate(weak_from_this());
    // This gives the web view an owner: m_webview is weak and would expire with the local pointer.
    glView->addSubview(web);
    web->setBackgroundColor(UIColor::clearColor());
    web->setOpaque(false);
    for (const auto& subview : web->subviews()) {
        if (auto scroll = std::dynamic_pointer_cast<UIScrollView>(subview)) {
            scroll->setShowsHorizontalScrollIndicator(true);
            scroll->setBounces(false);
        }
    }
    m_webview = web;
    shownOverlays().push_back(shared_from_this());
}

void CCWebView_iOS::updateURL(const std::string& text) {
    auto web = m_webview.lock();
    if (!web) return;
    auto url = NSURL::URLWithString(text);
    if (!url || !url->isHTTP()) {
        NSLog("CCWebView: not loaded, only http and https addresses load in the web view");
        return;
    }
    NSURLRequest request(url);
    request.setCachePolicy(NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    request.setTimeoutInterval(kTimeoutSeconds);
    web->loadRequest(request);
}

void CCWebView_iOS::removeWebView() {
    // The list may hold the last reference to this object, so without keep forgetShown() could
    // destroy it while the method still runs.
    auto keep = shared_from_this();
    if (auto web = m_webview.lock()) web->removeFromSuperview();
    m_webview.reset();
    forgetShown(this);
}

std::string CCWebView_iOS::findKey(const std::string& text) {
    std::string key;
    // A match means at least five characters, so substr cannot throw: "open:abc" gives "abc", and
    // "open:" alone gives an empty key. The install test comes second and so wins when both
    // markers occur.
    if (text.find("open:") != std::string::npos) key = text.substr(5);
    if (text.find("itms-services:") != std::string::npos) key = "itms";
    return key;
}

bool CCWebView_iOS::shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                               UIWebViewNavigationType navigationType) {
    const auto& url = request.URL();
    // A missing URL becomes text with neither marker, so its key is empty and the load is refused
    // below.
    const std::string text = url ? url->absoluteString() : "(null)";
    NSLog("url =%s", text.c_str());
    NSLog("mainUrl => %s", text.c_str());
    const std::string key = findKey(text);
    if (key.empty()) return url && url->isHTTP();

    auto application = UIApplication::sharedApplication();
    if (key == "itms") {
        // The key "itms" also results from "open:itms", so the address's own scheme is tested
        // before the system gets it.
        if (url && hasScheme(*url, "itms-services")) application->openURL(url->absoluteString());
        return false;
    }
    if (auto target = NSURL::URLWithString(key); target && target->isHTTP()) {
        application->openURL(target->absoluteString());
    }
    return false;
}
