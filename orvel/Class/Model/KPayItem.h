#pragma once

#include <cstdint>
#include <string>

// One payment way of the initialisation answer.
struct KPayItem {
    std::int32_t pid = 0;
    std::string name;
    std::string message;
    std::int32_t view = 0;
    std::int32_t payType = 0;
};
