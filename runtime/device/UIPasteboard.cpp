/*
 * Guards one process-wide text with a mutex. The board is created on first use and never
 * destroyed, so callers during exit still find it.
 */
#include "runtime/device/UIPasteboard.h"

UIPasteboard& UIPasteboard::generalPasteboard() {
    static auto* board = new UIPasteboard();
    return *board;
}

std::optional<std::string> UIPasteboard::string() const {
    std::lock_guard lock(mutex_);
    return text_;
}

void UIPasteboard::setString(const std::string& text) {
    std::lock_guard lock(mutex_);
    text_ = text;
}

void UIPasteboard::reset() {
    std::lock_guard lock(mutex_);
    text_.reset();
}
