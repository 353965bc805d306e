#include "runtime/uikit/UIDevice.h"

#include <cstdlib>

std::shared_ptr<UIDevice> UIDevice::currentDevice() {
    static const auto device = std::make_shared<UIDevice>();
    return device;
}

float UIDevice::systemVersionFloat() const {
    // Only digits and the first dot take part; strtod alone would also accept exponents and hex.
    std::string number;
    bool dot = false;
    for (char c : systemVersion_) {
        if (c >= '0' && c <= '9') {
            number += c;
        } else if (c == '.' && !dot && !number.empty()) {
            dot = true;
            number += c;
        } else {
            break;
        }
    }
    if (number.empty()) return 0.0f;
    return std::strtof(number.c_str(), nullptr);
}

void UIDevice::reset() {
    *this = UIDevice();
}
