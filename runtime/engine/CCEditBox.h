#pragma once

#include <memory>
#include <string>

#include "runtime/engine/CCControlButton.h"
#include "runtime/engine/ccTypes.h"

NS_CC_BEGIN

class CCEditBoxImpl;
class CCScale9Sprite;

// The keyboard the box asks for.
enum EditBoxInputMode {
    kEditBoxInputModeAny = 0,
    kEditBoxInputModeEmailAddr,
    kEditBoxInputModeNumeric,
    kEditBoxInputModePhoneNumber,
    kEditBoxInputModeUrl,
    kEditBoxInputModeDecimal,
    kEditBoxInputModeSingleLine,
};

// How the typed text is treated.
enum EditBoxInputFlag {
    kEditBoxInputFlagPassword = 0,
    kEditBoxInputFlagSensitive,
    kEditBoxInputFlagInitialCapsWord,
    kEditBoxInputFlagInitialCapsSentence,
    kEditBoxInputFlagInitialCapsAllCharacters,
};

// The keyboard's return key.
enum KeyboardReturnType {
    kKeyboardReturnTypeDefault = 0,
    kKeyboardReturnTypeDone,
    kKeyboardReturnTypeSend,
    kKeyboardReturnTypeSearch,
    kKeyboardReturnTypeGo,
};

// A one-line text input: a button with a 9-slice background whose touch-down opens the keyboard on a
// platform text input laid over the box (CCEditBoxImpl). The box keeps the text and its settings; the script
// handler gets "began" when editing starts, "changed" after each change the player makes, and "ended" then
// "return" when editing ends, each with the box as the second argument.
class CCEditBox : public CCControlButton {
  public:
    // Autoreleased. The background may be null (the box then has none); pressed and disabled backgrounds
    // fall back to the normal one.
    static CCEditBox* create(const CCSize& size, CCScale9Sprite* normalBackground,
                             CCScale9Sprite* pressedBackground = nullptr,
                             CCScale9Sprite* disabledBackground = nullptr);
    ~CCEditBox() override;
    bool initWithSizeAndBackgroundSprite(const CCSize& size, CCScale9Sprite* normalBackground);

    void setText(const char* text);
    const std::string& getText() const { return m_text; }
    void setPlaceHolder(const char* text);
    const std::string& getPlaceHolder() const { return m_placeHolder; }

    // A size of 0 or below leaves the size as it is; an empty name is the system face.
    void setFont(const char* name, int size);
    void setFontName(const char* name);
    void setFontSize(int size);
    void setFontColor(const ccColor3B& color);
    const std::string& getFontName() const { return m_fontName; }
    int getFontSize() const { return m_fontSize; }
    const ccColor3B& getFontColor() const { return m_fontColor; }
    void setPlaceholderFont(const char* name, int size);
    void setPlaceholderFontName(const char* name);
    void setPlaceholderFontSize(int size);
    void setPlaceholderFontColor(const ccColor3B& color);
    const std::string& getPlaceholderFontName() const { return m_placeholderFontName; }
    int getPlaceholderFontSize() const { return m_placeholderFontSize; }
    const ccColor3B& getPlaceholderFontColor() const { return m_placeholderFontColor; }

    // Values outside the enums are kept and read back; the keyboard treats them as the default.
    void setInputMode(int mode);
    int getInputMode() const { return m_inputMode; }
    void setInputFlag(int flag);
    int getInputFlag() const { return m_inputFlag; }
    void setReturnType(int type);
    int getReturnType() const { return m_returnType; }
    // In characters; 0 or below: no limit. The player cannot type past it; setText is not cut.
    void setMaxLength(int length);
    int getMaxLength() const { return m_maxLength; }

    // The box holds the handler id and releases it when replaced, unregistered or when the box dies.
    void registerScriptEditBoxHandler(int handler);
    void unregisterScriptEditBoxHandler();
    int getScriptEditBoxHandler() const { return m_scriptHandler; }

    // The touch-down action (also what a touch on the box sends): opens the keyboard.
    void touchDownAction(CCObject* sender, CCControlEvent event);
    void openKeyboard();
    void closeKeyboard();
    bool isEditing() const;

    // The box's rectangle in world coordinates (engine points, origin at the bottom left).
    CCRect getWorldRect() const;

    void setPosition(const CCPoint& position) override;
    void setContentSize(const CCSize& size) override;
    void setAnchorPoint(const CCPoint& point) override;
    void setVisible(bool visible) override;
    // Leaving the running scene ends editing.
    void onExit() override;

    // ---- what the platform part reports
    void editBoxEditingDidBegin();
    void editBoxTextChanged(const std::string& text);
    void editBoxEditingDidEnd(const std::string& text);

  protected:
    CCEditBox() = default;

  private:
    void refresh();
    void sendScriptEvent(const char* name);

    std::unique_ptr<CCEditBoxImpl> m_impl;
    std::string m_text, m_placeHolder;
    std::string m_fontName, m_placeholderFontName;
    int m_fontSize = 0, m_placeholderFontSize = 0;
    ccColor3B m_fontColor = ccWHITE;
    ccColor3B m_placeholderFontColor{166, 166, 166};
    int m_inputMode = kEditBoxInputModeSingleLine;
    int m_inputFlag = kEditBoxInputFlagInitialCapsSentence;
    int m_returnType = kKeyboardReturnTypeDefault;
    int m_maxLength = 0;
    int m_scriptHandler = 0;
};

NS_CC_END
