#pragma once

#include <string>
#include <vector>

// The system log: one line per call to standard error, and to a capture that tests read. Safe from any thread.
void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace nslog {
// Tests: start keeping lines (and clear what was kept); stop keeping them.
void beginCapture();
void endCapture();
std::vector<std::string> captured();
// Silences standard error output (the capture still works).
void setQuiet(bool quiet);
}  // namespace nslog
