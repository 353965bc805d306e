#pragma once

#include <functional>
#include <memory>

#include "runtime/engine/ccMacros.h"

NS_CC_BEGIN

class CCEditBox;

// The platform part of an edit box: the text input the player types into. The box owns its values; the
// platform part shows them while editing and reports what the player does back to the box (the box's
// editBox... operations). The view layer installs the maker; without one a box keeps its values and never
// edits.
class CCEditBoxImpl {
  public:
    using Maker = std::function<std::unique_ptr<CCEditBoxImpl>(CCEditBox& box)>;
    static void setMaker(Maker maker);
    // Null without a maker.
    static std::unique_ptr<CCEditBoxImpl> make(CCEditBox& box);

    // Gone with its box: the input leaves the screen without reporting anything.
    virtual ~CCEditBoxImpl() = default;
    // The box's values changed; shown at once while editing.
    virtual void refresh() = 0;
    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;
    virtual bool isEditing() const = 0;
};

NS_CC_END
