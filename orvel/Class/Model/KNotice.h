#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A notice, with the fields of the initialisation answer's "notice" object. Absent texts are nil.
struct KNotice {
    std::int64_t type = 0;
    std::optional<std::string> title;
    std::optional<std::string> content;
};
