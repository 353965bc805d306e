#pragma once

#include <string>
#include <vector>

#include "runtime/engine/ccMacros.h"

NS_CC_BEGIN

// Longest message (after formatting, before the prefix); longer ones are cut.
inline constexpr std::size_t kMaxLogLen = 16 * 1024;

// Writes "Cocos2d: " and the formatted message as one line to standard error and to the capture.
// Safe from any thread.
void CCLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same with an already formatted message (no format directives are read from it).
void CCLogText(const std::string& message);

// What CCLog wrote, for tests and the host's own log view. Holds the latest lines (each with its prefix).
class CCLogCapture {
  public:
    static std::vector<std::string> lines();
    static void clear();
    static bool contains(const std::string& text);
    // Standard error output is on by default.
    static void setEchoToStderr(bool echo);
    // Oldest lines are dropped beyond this many.
    static constexpr std::size_t kMaxLines = 20000;
};

NS_CC_END
