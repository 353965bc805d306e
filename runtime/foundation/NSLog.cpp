/*
 * Formats each message on the caller's stack, then writes and captures it under one lock, so both
 * outputs keep the same order.
 */
#include "runtime/foundation/NSLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {
// Never destroyed: detached workers may still log while the process runs its exit handlers.
std::mutex& g_mutex = *new std::mutex;
bool g_capturing = false;
bool g_quiet = false;
std::vector<std::string>& g_lines = *new std::vector<std::string>;
}  // namespace

void NSLog(const char* format, ...) {
    // Longer messages are cut to 4095 characters plus the terminator.
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);

    std::lock_guard lock(g_mutex);
    if (!g_quiet) std::fprintf(stderr, "%s\n", buffer);
    if (g_capturing) g_lines.emplace_back(buffer);
}

namespace nslog {

void beginCapture() {
    std::lock_guard lock(g_mutex);
    g_capturing = true;
    g_lines.clear();
}

void endCapture() {
    std::lock_guard lock(g_mutex);
    // The lines kept so far stay readable until the next beginCapture clears them.
    g_capturing = false;
}

std::vector<std::string> captured() {
    std::lock_guard lock(g_mutex);
    return g_lines;
}

void setQuiet(bool quiet) {
    std::lock_guard lock(g_mutex);
    g_quiet = quiet;
}

}  // namespace nslog
