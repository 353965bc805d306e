#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A menu entry, with the fields of an entry of the initialisation answer's "list". Absent texts are nil.
struct KMenu {
    std::optional<std::string> name;
    std::optional<std::string> img;    // image address
    std::optional<std::string> img2;   // highlighted image address
    std::optional<std::string> gourl;  // target address
    std::int64_t view = 0;
};
