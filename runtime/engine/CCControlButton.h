#pragma once

#include <map>
#include <string>

#include "runtime/engine/CCControl.h"
#include "runtime/engine/ccTypes.h"

NS_CC_BEGIN

class CCScale9Sprite;

// A push button: a title and a background sprite per control state (falling back to the normal state's),
// highlighted while a touch that began on it is inside. Its content size is the preferred size when one is
// set, else the current background's. Titles are kept as text (no label is drawn headless).
//
// System additions (engine-additions/CCControlButtonAdditions.cpp): a release sound, a red-dot badge and a
// settable control state; the release (ccTouchEnded) is the system's.
class CCControlButton : public CCControl {
  public:
    ~CCControlButton() override;
    // Autoreleased.
    static CCControlButton* create();
    static CCControlButton* create(CCScale9Sprite* backgroundSprite);
    static CCControlButton* create(const std::string& title, const char* fontName, float fontSize);

    void setTitleForState(const std::string& title, CCControlState state);
    // The state's title, else the normal one's.
    std::string getTitleForState(CCControlState state) const;
    const std::string& getCurrentTitle() const { return m_currentTitle; }
    void setTitleColorForState(const ccColor3B& color, CCControlState state);
    ccColor3B getTitleColorForState(CCControlState state) const;
    const ccColor3B& getCurrentTitleColor() const { return m_currentTitleColor; }
    void setTitleTTFForState(const char* fontName, CCControlState state);
    void setTitleTTFSizeForState(float size, CCControlState state);
    const std::string& getTitleTTF() const { return m_titleTTF; }
    float getTitleTTFSize() const { return m_titleTTFSize; }

    // The button holds the sprite (also as a child, shown only in its state).
    void setBackgroundSpriteForState(CCScale9Sprite* sprite, CCControlState state);
    // The state's background, else the normal one's; null when neither is set.
    CCScale9Sprite* getBackgroundSpriteForState(CCControlState state) const;
    CCScale9Sprite* getBackgroundSprite() const { return m_backgroundSprite; }

    void setPreferredSize(const CCSize& size);
    const CCSize& getPreferredSize() const { return m_preferredSize; }
    void setZoomOnTouchDown(bool zoom) { m_zoomOnTouchDown = zoom; }
    bool getZoomOnTouchDown() const { return m_zoomOnTouchDown; }
    void setLabelAnchorPoint(const CCPoint& point) { m_labelAnchorPoint = point; }
    const CCPoint& getLabelAnchorPoint() const { return m_labelAnchorPoint; }
    bool isPushed() const { return m_isPushed; }

    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    void needsLayout() override;

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

    // ---- system additions
    // The effect played on every release, inside or outside; none when empty or the two-character text "".
    void setSoundPath(std::string path);
    // Removes the badge (child tag 8000) and, when enabled, adds a new one at (x, y) with z-order 2. Without
    // its picture no badge is added.
    void setRedPointEnabled(bool enabled, int x = 0, int y = 0);
    // Sets the control state (CCControlState values) and lays the button out again.
    void setButtonState(unsigned int state);

    static constexpr int kRedPointTag = 8000;
    static constexpr int kRedPointZOrder = 2;
    static constexpr const char* kRedPointImage = "ccbResources/tongyong/tongyong_hongdian.png";

  protected:
    CCControlButton() = default;

    bool m_isPushed = false;
    bool m_zoomOnTouchDown = true;
    std::map<CCControlState, std::string> m_titles;
    std::map<CCControlState, ccColor3B> m_titleColors;
    std::map<CCControlState, CCScale9Sprite*> m_backgroundSprites;  // retained
    std::string m_currentTitle;
    ccColor3B m_currentTitleColor = ccWHITE;
    std::string m_titleTTF = "Helvetica";
    float m_titleTTFSize = 12;
    CCScale9Sprite* m_backgroundSprite = nullptr;  // one of m_backgroundSprites
    CCSize m_preferredSize;
    CCPoint m_labelAnchorPoint{0.5f, 0.5f};

    std::string m_soundPath;
};

NS_CC_END
