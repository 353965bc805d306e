#pragma once

#include <string>

// One customer-service number of the initialisation answer.
struct KInfo {
    std::string name;
    std::string number;
};
