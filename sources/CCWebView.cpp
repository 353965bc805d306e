/*
 * Forwards the scripts' web view calls to one iOS overlay held in a static pointer, so showWebView
 * has to come before the other calls can have an effect.
 */
#include "sources/CCWebView.h"

#include "sources/ios/CCWebView_iOS.h"

std::shared_ptr<CCWebView_iOS> CCWebView::m_webViewiOS;

CCWebView* CCWebView::create() {
    auto* view = new CCWebView();
    view->autorelease();
    return view;
}

CCWebView* CCWebView::create(const std::string& text) {
    auto* view = new CCWebView(text);
    view->autorelease();
    return view;
}

CCWebView::~CCWebView() {
    m_webViewiOS.reset();
}

void CCWebView::showWebView(const std::string& url, float x, float y, float width, float height) {
    m_webViewiOS = CCWebView_iOS::create();
    m_webViewiOS->showWebView(x, y, width, height);
    m_webViewiOS->updateURL(url);
}

void CCWebView::updateURL(const std::string& url) {
    if (m_webViewiOS) m_webViewiOS->updateURL(url);
}

void CCWebView::removeWebView() {
    // The pointer stays set here; only the next showWebView or a destructor replaces or clears it.
    if (m_webViewiOS) m_webViewiOS->removeWebView();
}
