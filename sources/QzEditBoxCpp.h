#pragma once

#include <string>

#include "runtime/engine/CCNode.h"
#include "runtime/engine/ccTypes.h"

namespace cocos2d {
class CCEditBox;
}

// A node that holds engine edit boxes of one fixed look (window wide, 120 high, hanging from the top edge)
// and forwards the edit box operations to the first of them, found by child tag 1000 on every call. Without
// an edit box there (none, or another kind of node under the tag) the operations do nothing: number getters
// answer 0, text getters "".
class QzEditBoxCpp : public cocos2d::CCNode {
  public:
    static constexpr int kEditBoxTag = 1000;
    static constexpr int kEditBoxZOrder = 1;
    static constexpr float kEditBoxHeight = 120;
    static constexpr int kFontSize = 33;
    static constexpr const char* kBackgroundImage =
        "ccbResources/tongyong_new/tongyong_new_ui/orange_edit.png";

    // Autoreleased, with one edit box; the size is not used.
    static QzEditBoxCpp* create(const cocos2d::CCSize& size);
    ~QzEditBoxCpp() override = default;
    // Initialises the node again; adds no box; the size is not used.
    bool initWithSize(const cocos2d::CCSize& size);
    // Adds one more edit box. A missing background image gives a box without a background.
    void startEdit();

    // The first box, or null.
    cocos2d::CCEditBox* editBox() const;

    // Sends the box its touch-down action, which opens the keyboard.
    void openKeyboard();
    void setString(const std::string& text, int unused);
    std::string getString() const;
    std::string getPlaceHolder() const;
    // Without a box the handler is released at once.
    void registerScriptEditBoxHandler(int handler);
    void unregisterScriptEditBoxHandler();
    int getScriptEditBoxHandler() const;
    void setFont(const std::string& name, int size);
    void setFontName(const std::string& name);
    void setFontSize(int size);
    void setFontColor(const cocos2d::ccColor3B& color);
    void setPlaceholderFont(const std::string& name, int size);
    void setPlaceholderFontName(const std::string& name);
    void setPlaceholderFontSize(int size);
    void setPlaceholderFontColor(const cocos2d::ccColor3B& color);
    void setPlaceHolder(const std::string& text);
    void setInputMode(int mode);
    void setMaxLength(int length);
    int getMaxLength() const;
    void setInputFlag(int flag);
    void setReturnType(int type);
    int getReturnType() const;

  protected:
    QzEditBoxCpp() = default;
};
