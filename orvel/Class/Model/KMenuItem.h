#pragma once

#include <cstdint>
#include <memory>
#include <string>

// One entry of the floating button's and the account centre's menu, from the initialisation answer.
struct KMenuItem {
    std::int32_t index = 0;
    std::string title;
    std::string direction;  // the address or action the item opens
    bool show = true;
    std::string imageURL;
    std::string highlightedImageURL;

    // A separate item with every field copied.
    std::shared_ptr<KMenuItem> copy() const { return std::make_shared<KMenuItem>(*this); }
};
