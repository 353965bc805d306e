#pragma once

#include <memory>
#include <string>

#include "runtime/engine/CCObject.h"

class CCWebView_iOS;

// The scripts' web view overlay. It holds nothing of its own: every CCWebView works on the one current
// overlay (the latest showWebView's, whichever CCWebView made it), and destroying any CCWebView leaves none.
// An earlier overlay's web view stays on screen, out of reach, and keeps its link policy. Main thread.
class CCWebView : public cocos2d::CCObject {
  public:
    // Autoreleased. The text is ignored.
    static CCWebView* create();
    static CCWebView* create(const std::string& text);

    CCWebView() = default;
    explicit CCWebView(const std::string& text) {}
    ~CCWebView() override;

    bool init() { return true; }
    // A new current overlay, its web view at (x, y, width, height) in the GL view's points, loading the URL.
    void showWebView(const std::string& url, float x, float y, float width, float height);
    // Without a current overlay, or once its web view was removed, these do nothing.
    void updateURL(const std::string& url);
    void removeWebView();
    const char* getActivityName() const { return ""; }

  private:
    static std::shared_ptr<CCWebView_iOS> m_webViewiOS;
};
