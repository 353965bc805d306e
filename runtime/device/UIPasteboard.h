#pragma once

#include <mutex>
#include <optional>
#include <string>

// The general pasteboard of the simulated device: one text, absent until something is copied. Safe from any
// thread.
class UIPasteboard {
  public:
    static UIPasteboard& generalPasteboard();

    std::optional<std::string> string() const;
    void setString(const std::string& text);
    void reset();

  private:
    mutable std::mutex mutex_;
    std::optional<std::string> text_;
};
