/*
 * Runs page loads for a view that keeps the page's bytes but draws only its address. Requests,
 * links, reloads and history moves go through navigate, which asks the delegate, cancels what was
 * running and stores the load in pending_; startHop then fetches one address, and hopEnded
 * finishes, fails or starts the next hop. loadHTMLString skips the fetch and posts its finish to
 * the main run loop. The shown page and the history change in finish alone. Delegate calls may
 * start or stop loads, so navigate and hopEnded look at loading_, task_ and htmlToken_ again after
 * them.
 */
#include "runtime/uikit/UIWebView.h"

#include <strings.h>

#include <cstdio>

#include "runtime/foundation/NSError.h"
#include "runtime/foundation/NSHTTPURLResponse.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/uikit/CGContext.h"

namespace {

constexpr int kMaxRedirects = 5;

// The part of an absolute URL before its path: "https://host:8080".
std::string originOf(const std::string& url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) return "";
    // The search starts past the three characters of "://", whose slashes would otherwise be taken
    // for the start of the path.
    const std::size_t end = url.find_first_of("/?#", scheme + 3);
    return end == std::string::npos ? url : url.substr(0, end);
}

std::string withoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

// A reference (a link or a Location) against the page's address, as browsers read it.
std::shared_ptr<const NSURL> resolve(const std::shared_ptr<const NSURL>& base, const std::string& ref) {
    auto parsed = NSURL::URLWithString(ref);
    // A reference with its own scheme needs no base, so such a link can be followed even before
    // the first page.
    if (parsed && !parsed->scheme().empty()) return parsed;
    if (!base || base->scheme().empty() || !parsed) return nullptr;
    const std::string& b = base->absoluteString();
    const std::string origin = originOf(b);
    // Tested before the single slash, which it also begins with: such a reference names its own
    // host and takes only the scheme from the base.
    if (ref.rfind("//", 0) == 0) return NSURL::URLWithString(base->scheme() + ":" + ref);
    // A base without "://", such as "about:blank", has nothing to resolve a relative reference
    // against.
    if (origin.empty()) return nullptr;
    if (ref.empty()) return NSURL::URLWithString(withoutFragment(b));
    if (ref[0] == '#') return NSURL::URLWithString(withoutFragment(b) + ref);
    const std::string path = base->path().empty() ? "/" : base->path();
    if (ref[0] == '/') return NSURL::URLWithString(origin + ref);
    if (ref[0] == '?') return NSURL::URLWithString(origin + path + ref);
    // The last segment of the base's path gives way to the reference: path "/docs/a.html" with
    // "b.html" gives "/docs/b.html".
    return NSURL::URLWithString(origin + path.substr(0, path.rfind('/') + 1) + ref);
}

bool isHttps(const std::shared_ptr<const NSURL>& url) { return url && strcasecmp(url->scheme().c_str(), "https") == 0; }

}  // namespace

UIWebView::UIWebView(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::whiteColor());
    scrollView_ = std::make_shared<UIScrollView>(CGRectMake(0, 0, frame.size.width, frame.size.height));
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    scrollView_->setName("webScrollView");
}

UIWebView::~UIWebView() { cancelTask(); }

void UIWebView::attachScrollView() {
    // No shared_ptr owns the view while its constructor runs, so the scroll view cannot go in
    // there; the public entry points and layout call this instead, and repeated calls do nothing.
    if (weak_from_this().expired() || scrollView_->superview().get() == this) return;
    insertSubviewAtIndex(scrollView_, 0);
}

const std::shared_ptr<UIScrollView>& UIWebView::scrollView() {
    attachScrollView();
    return scrollView_;
}

void UIWebView::setDelegate(std::weak_ptr<UIWebViewDelegate> delegate) {
    attachScrollView();
    delegate_ = std::move(delegate);
}

void UIWebView::setScalesPageToFit(bool scales) {
    attachScrollView();
    scalesPageToFit_ = scales;
}

void UIWebView::layoutSubviews() {
    UIView::layoutSubviews();
    attachScrollView();
    scrollView_->setFrame(bounds());
}

// --- loading ---

void UIWebView::cancelTask() {
    // Covers both kinds of load, a fetch and a pending string. loading_ is left alone, since
    // callers that go on to a new load set it themselves.
    if (task_) task_->cancel();
    task_.reset();
    htmlToken_.reset();
}

void UIWebView::loadRequest(const NSURLRequest& request) {
    Load load;
    load.request = request;
    navigate(std::move(load));
}

void UIWebView::loadHTMLString(const std::string& html, std::shared_ptr<const NSURL> baseURL) {
    attachScrollView();
    auto self = std::static_pointer_cast<UIWebView>(weak_from_this().lock());
    NSURLRequest request(baseURL ? baseURL : NSURL::URLWithString("about:blank"));
    // Asked before cancelTask, so a refused string leaves a running load untouched.
    if (auto d = delegate(); d && !d->shouldStartLoadWithRequest(*this, request, UIWebViewNavigationTypeOther)) return;
    cancelTask();
    pending_ = Load{request, UIWebViewNavigationTypeOther, HistoryMove::Push, 0, 0};
    loading_ = true;
    if (auto d = delegate()) d->webViewDidStartLoad(*this);
    if (!self || !loading_) return;
    // Finished on a later pass of the run loop, as a load is.
    auto token = std::make_shared<int>(0);
    htmlToken_ = token;
    std::weak_ptr<UIWebView> weak = self;
    std::weak_ptr<int> weakToken = token;
    NSRunLoop::mainRunLoop().post([weak, weakToken, html] {
        auto view = weak.lock();
        // The posted block cannot be withdrawn, so it checks that its token is still the current
        // one: a cancel drops the token and a later string load stores another.
        if (!view || weakToken.expired() || view->htmlToken_ != weakToken.lock()) return;
        // Cleared before finish, whose delegate call may start a new string load with a token of
        // its own.
        view->htmlToken_.reset();
        view->finish(html, 0);
    });
}

void UIWebView::navigate(Load load) {
    attachScrollView();
    // Holds the view through the delegate calls, which may release its last other owner.
    auto keep = weak_from_this().lock();
    // A refusal returns before cancelTask, so the load already running goes on and the delegate
    // hears no failure.
    if (auto d = delegate(); d && !d->shouldStartLoadWithRequest(*this, load.request, load.type)) return;
    cancelTask();
    pending_ = std::move(load);
    loading_ = true;
    if (auto d = delegate()) d->webViewDidStartLoad(*this);
    // The delegate may have started another load or stopped this one.
    if (!loading_ || task_ || htmlToken_) return;
    startHop();
}

void UIWebView::startHop() {
    const auto& url = pending_.request.URL();
    if (!url || !url->isHTTP()) {
        fail(NSURLErrorUnsupportedURL, "Only http and https pages load in a web view.");
        return;
    }
    NSURLRequest hop = pending_.request;
    // Redirects come back to hopEnded instead of being followed by the fetch, which is what lets
    // the delegate see each address.
    hop.setFollowsRedirects(false);
    std::weak_ptr<UIWebView> weak = std::static_pointer_cast<UIWebView>(weak_from_this().lock());
    if (weak.expired()) return;  // not owned: nobody could see the outcome
    // The callback holds the view weakly, so a running fetch does not keep it alive and an outcome
    // that arrives after its end is ignored.
    task_ = HttpCore::start(hop, [weak](const HttpOutcome& outcome) {
        if (auto view = weak.lock()) view->hopEnded(outcome);
    });
}

void UIWebView::hopEnded(const HttpOutcome& outcome) {
    auto keep = shared_from_this();
    // From here on a non-null task_ can only belong to a load the delegate started, which the
    // checks below rely on.
    task_.reset();
    if (outcome.error) {
        fail(outcome.error->code(), outcome.error->localizedDescription());
        return;
    }
    const long status = outcome.response ? outcome.response->statusCode() : 0;
    const std::string location = outcome.response ? outcome.response->valueForHTTPHeaderField("Location") : "";
    const bool redirect = (status == 301 || status == 302 || status == 303 || status == 307 || status == 308);
    // A redirect status without a Location counts as a page, as do error statuses such as 404.
    if (!redirect || location.empty()) {
        finish(outcome.data.value_or(""), status);
        return;
    }
    auto next = resolve(pending_.request.URL(), location);
    if (!next) {
        fail(NSURLErrorBadServerResponse, "The redirect's address is no URL.");
        return;
    }
    // Counts over the whole load: the fifth redirect makes it 5 and is followed, the sixth makes
    // it 6 and fails.
    if (++pending_.redirects > kMaxRedirects) {
        fail(NSURLErrorHTTPTooManyRedirects, "Too many redirects.");
        return;
    }
    if (isHttps(pending_.request.URL()) && !isHttps(next)) {
        fail(NSURLErrorHTTPTooManyRedirects, "A redirect from https to an insecure address is not followed.");
        return;
    }
    // Changed as a copy: pending_ must stay as it is until the delegate agrees, because the
    // delegate may put another load there.
    NSURLRequest request = pending_.request;
    request.setURL(next);
    // After a 303 the next hop is a GET without a body, whatever the method was; after 301 and 302
    // only a POST changes so. 307 and 308 repeat the method and body.
    if (status == 303 || ((status == 301 || status == 302) && request.HTTPMethod() == "POST")) {
        request.setHTTPMethod("GET");
        request.setHTTPBody("");
    }
    // The delegate sees every hop, so a redirect cannot step around its link policy.
    if (auto d = delegate(); d && !d->shouldStartLoadWithRequest(*this, request, UIWebViewNavigationTypeOther)) {
        if (!loading_ || task_ || htmlToken_) return;  // the delegate started something else
        fail(NSURLErrorCancelled, "The load was refused.");
        return;
    }
    if (!loading_ || task_ || htmlToken_) return;
    pending_.request = std::move(request);
    startHop();
}

void UIWebView::finish(const std::string& data, long status) {
    auto keep = shared_from_this();
    loading_ = false;
    // After redirects this is the last hop's request, so the page's address is where the load
    // ended.
    current_ = pending_.request;
    pageData_ = data;
    statusCode_ = status;
    switch (pending_.move) {
        case HistoryMove::Push:
            // A new page drops the entries ahead of the shown one: with three entries and index 0,
            // the list is cut to one, then grows to two with index 1. Before the first page the
            // index is -1 and nothing is cut.
            if (index_ + 1 < static_cast<long>(history_.size())) history_.resize(static_cast<std::size_t>(index_ + 1));
            history_.push_back(current_);
            index_ = static_cast<long>(history_.size()) - 1;
            break;
        case HistoryMove::To:
            if (pending_.target >= 0 && pending_.target < static_cast<long>(history_.size())) {
                index_ = pending_.target;
                // The entry is overwritten because a redirect may have led to another address this
                // time.
                history_[static_cast<std::size_t>(index_)] = current_;
            }
            break;
        case HistoryMove::Stay:
            if (index_ >= 0) history_[static_cast<std::size_t>(index_)] = current_;
            break;
    }
    setNeedsLayout();
    // Called last, so the delegate finds the new page in place and may start another load from
    // here.
    if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

void UIWebView::fail(long code, const std::string& description) {
    auto keep = weak_from_this().lock();
    // The shown page, its bytes and the history stay as they were, so a failed back or forward
    // move leaves the index where it was.
    loading_ = false;
    auto error = NSError::errorWithDomain(NSURLErrorDomain, code, description);
    if (auto d = delegate()) d->didFailLoadWithError(*this, *error);
}

void UIWebView::goBack() {
    if (!canGoBack()) return;
    // The index moves only when the load finishes; until then the target waits in the load. From
    // index 2 the target is 1.
    navigate(Load{history_[static_cast<std::size_t>(index_ - 1)], UIWebViewNavigationTypeBackForward, HistoryMove::To,
                  index_ - 1, 0});
}

void UIWebView::goForward() {
    if (!canGoForward()) return;
    navigate(Load{history_[static_cast<std::size_t>(index_ + 1)], UIWebViewNavigationTypeBackForward, HistoryMove::To,
                  index_ + 1, 0});
}

void UIWebView::reload() {
    if (index_ < 0) return;
    navigate(Load{current_, UIWebViewNavigationTypeReload, HistoryMove::Stay, index_, 0});
}

void UIWebView::stop() {
    cancelTask();
    loading_ = false;
}

bool UIWebView::followLink(const std::string& url) {
    auto target = resolve(current_.URL(), url);
    if (!target) return false;
    // Copied from the page's request to keep its other settings; the method and body are reset so
    // that following a link from a posted page does not post again.
    NSURLRequest request = current_;
    request.setURL(target);
    request.setHTTPMethod("GET");
    request.setHTTPBody("");
    navigate(Load{request, UIWebViewNavigationTypeLinkClicked, HistoryMove::Push, 0, 0});
    // True says only that the address could be resolved; the delegate may still have refused the
    // load, or it may fail.
    return true;
}

std::vector<std::string> UIWebView::historyURLs() const {
    std::vector<std::string> out;
    // A request without a URL gives an empty string, which keeps positions in line with
    // historyIndex().
    for (const auto& r : history_) out.push_back(r.URL() ? r.URL()->absoluteString() : "");
    return out;
}

// --- looking ---

void UIWebView::drawRect(CGContext& context, const CGRect& rect) {
    // Nothing of the page is rendered: its address (or the loading state) stands in for it.
    TextStyle s;
    s.font = UIFont::systemFontOfSize(12);
    s.color = UIColor::colorWithWhite(0.55, 1);
    s.alignment = NSTextAlignmentCenter;
    s.numberOfLines = 2;
    std::string text = current_.URL() ? current_.URL()->absoluteString() : "";
    if (loading_) text = "加载中… " + (pending_.request.URL() ? pending_.request.URL()->absoluteString() : "");
    const CGRect b = bounds();
    // Leaves 8 points on each side; a view narrower than 16 points gets width 0 rather than a
    // negative one.
    context.drawText(text, s, CGRectMake(b.origin.x + 8, b.origin.y + 8, std::max(0.0, b.size.width - 16), 32), false);
}

std::string UIWebView::debugState() const {
    std::string s = "url=\"" + (current_.URL() ? current_.URL()->absoluteString() : std::string()) + "\"";
    if (loading_) s += " loading";
    if (statusCode_) s += " status=" + std::to_string(statusCode_);
    // The position is shown counting from one: index 1 of three entries reads "2/3", and "0/0"
    // stands for no page yet.
    s += " history=" + std::to_string(index_ + 1) + "/" + std::to_string(history_.size());
    if (scalesPageToFit_) s += " fit";
    if (backgroundColor().alpha() == 0 && !isOpaque()) s += " clear";
    if (!delegate_.expired()) s += " delegate";
    return s;
}
